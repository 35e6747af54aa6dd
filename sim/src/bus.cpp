// The bus: the servo table behind its lock, and the thread that reads what
// hosts send on the pseudo-terminal and writes the servos' replies.
#include "servo_sim/bus.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "b3m_servo.h"
#include "device_link.h"
#include "packet_scan.h"
#include "pseudo_terminal.h"
#include "rs_servo.h"
#include "servo.h"
#include "stop_signal.h"

namespace servo_sim {

namespace {

// A reply that cannot go out within this time finds nobody reading the line;
// a servo's transmitter does not wait for a listener either.
constexpr int kWriteWaitMs = 200;
// While the line reports a hang-up, look again after this long.
constexpr int kHangupRetryMs = 20;

const ProtocolRules& rules_for(Protocol protocol) {
  return protocol == Protocol::kRs ? rs::rules() : b3m::rules();
}

}  // namespace

struct Bus::State {
  explicit State(Protocol p) : protocol(p), rules(rules_for(p)) {}

  const Protocol protocol;
  const ProtocolRules& rules;

  // Guards the servo table and the device path.
  mutable std::mutex lock;
  Servos servos;
  std::string device_path;

  // Start and stop; the members below change only under this lock and only
  // while the bus thread is not running.
  mutable std::mutex lifecycle;
  Trace trace;
  std::optional<StopSignal> stop;
  std::optional<PseudoTerminal> line;
  std::optional<DeviceLink> link;
  std::thread thread;

  Servo& servo(std::uint8_t id) {
    auto it = servos.find(id);
    if (it == servos.end()) throw std::out_of_range("no servo with ID " + std::to_string(id));
    return it->second;
  }

  void answer();
  // False once stopped.
  bool read_available(std::vector<std::uint8_t>& pending);
  bool write_all(std::span<const std::uint8_t> bytes);
};

bool Bus::State::read_available(std::vector<std::uint8_t>& pending) {
  for (;;) {
    std::uint8_t buf[512];
    const ssize_t n = read(line->master(), buf, sizeof buf);
    if (n > 0) {
      pending.insert(pending.end(), buf, buf + n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    // EIO or end of file: no one holds the slave side at this moment.
    return !stop->wait_for(kHangupRetryMs);
  }
}

bool Bus::State::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(line->master(), bytes.data(), bytes.size());
    if (n > 0) {
      bytes = bytes.subspan(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return true;  // the rest is lost on the line
    pollfd fds[2] = {{line->master(), POLLOUT, 0}, {stop->fd(), POLLIN, 0}};
    const int r = poll(fds, 2, kWriteWaitMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return true;
    if (fds[1].revents != 0) return false;
  }
  return true;
}

void Bus::State::answer() {
  std::vector<std::uint8_t> pending;
  for (;;) {
    pollfd fds[2] = {{line->master(), POLLIN, 0}, {stop->fd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (!read_available(pending)) return;

    std::vector<std::vector<std::uint8_t>> packets;
    std::vector<Reply> replies;
    {
      std::lock_guard guard(lock);
      packets = take_packets(pending, rules.frame);
      for (const auto& packet : packets) rules.handle(packet, servos, replies);
    }
    if (trace) {
      for (const auto& packet : packets) trace(true, packet);
    }
    for (const Reply& reply : replies) {
      if (reply.delay_ms > 0 && stop->wait_for(reply.delay_ms)) return;
      if (!write_all(reply.bytes)) return;
      if (trace) trace(false, reply.bytes);
    }
  }
}

Bus::Bus(Protocol protocol) : state_(std::make_unique<State>(protocol)) {}

Bus::~Bus() {
  stop();
}

Protocol Bus::protocol() const {
  return state_->protocol;
}

void Bus::add_servo(std::uint8_t id) {
  if (id == kBroadcastId) throw std::invalid_argument("ID 255 is the broadcast ID");
  std::lock_guard guard(state_->lock);
  state_->servos.try_emplace(id);
}

bool Bus::has_servo(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servos.contains(id);
}

std::vector<std::uint8_t> Bus::servo_ids() const {
  std::lock_guard guard(state_->lock);
  std::vector<std::uint8_t> ids;
  for (const auto& [id, servo] : state_->servos) ids.push_back(id);
  return ids;
}

void Bus::set_memory(std::uint8_t id, std::uint8_t address, std::span<const std::uint8_t> bytes) {
  std::lock_guard guard(state_->lock);
  state_->servo(id).write(address, bytes);
}

void Bus::set_memory(std::uint8_t id, std::uint8_t address,
                     std::initializer_list<std::uint8_t> bytes) {
  set_memory(id, address, std::span(bytes.begin(), bytes.size()));
}

std::vector<std::uint8_t> Bus::memory(std::uint8_t id, std::uint8_t address,
                                      std::size_t length) const {
  std::lock_guard guard(state_->lock);
  return state_->servo(id).read(address, length);
}

void Bus::set_fault(std::uint8_t id, const Fault& fault) {
  std::lock_guard guard(state_->lock);
  state_->servo(id).fault = fault;
}

Fault Bus::fault(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servo(id).fault;
}

std::uint64_t Bus::packets_received(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servo(id).packets;
}

void Bus::set_trace(Trace trace) {
  std::lock_guard guard(state_->lifecycle);
  if (state_->thread.joinable()) throw std::logic_error("set_trace while the bus runs");
  state_->trace = std::move(trace);
}

void Bus::start(const std::string& link_path) {
  State& s = *state_;
  std::lock_guard guard(s.lifecycle);
  if (s.thread.joinable()) throw std::logic_error("the bus already runs");
  try {
    s.stop.emplace();
    s.line.emplace();
    if (!link_path.empty()) s.link.emplace(link_path, s.line->slave_path());
  } catch (...) {
    s.link.reset();
    s.line.reset();
    s.stop.reset();
    throw;
  }
  {
    std::lock_guard servo_guard(s.lock);
    s.device_path = s.line->slave_path();
  }
  s.thread = std::thread([&s] { s.answer(); });
}

std::string Bus::device_path() const {
  std::lock_guard guard(state_->lock);
  return state_->device_path;
}

bool Bus::running() const {
  std::lock_guard guard(state_->lifecycle);
  return state_->thread.joinable();
}

void Bus::stop() {
  State& s = *state_;
  std::lock_guard guard(s.lifecycle);
  if (!s.thread.joinable()) return;
  s.stop->raise();
  s.thread.join();
  {
    std::lock_guard servo_guard(s.lock);
    s.device_path.clear();
  }
  s.link.reset();
  s.line.reset();
  s.stop.reset();
}

}  // namespace servo_sim
