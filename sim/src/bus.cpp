// The bus: the servo table behind its lock, and the thread that reads what
// hosts send on the pseudo-terminal, schedules the servos' replies on the
// line's clock and hands the host what its receiver reads, when it reads it.
#include "servo_sim/bus.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "device_link.h"
#include "host_adapter.h"
#include "host_rate.h"
#include "host_uart.h"
#include "memory_words.h"
#include "packet_scan.h"
#include "protocol_rules.h"
#include "pseudo_terminal.h"
#include "servo.h"
#include "servo_settings.h"
#include "servo_sim/virtual_servo.h"
#include "stop_signal.h"

namespace servo_sim {

namespace {

// While the line reports a hang-up, look again after this long.
constexpr int kHangupRetryMs = 20;
// Bytes the host has not taken in yet that the bus keeps for it; beyond
// this, further bytes are lost, as a receiver that nobody reads overruns.
constexpr std::size_t kHostBufferLimit = std::size_t{64} * 1024;
// Two servos are never in step to the bit: a second servo with one ID starts
// its reply this many of its bits after the first, a third twice as many.
// Any offset short of a bit garbles every byte that has a one bit in it.
constexpr double kClashSkewBits = 0.6;
// Where the host's rate cannot be read, a timeless line still decodes
// collisions at some rate; what they garble does not depend on which.
constexpr double kFallbackRate = 115200;

constexpr double kNsPerSecond = 1e9;
// A character on the line: start bit, eight data bits, stop bit.
constexpr double kFrameBits = 10;
constexpr double kNsPerMs = 1e6;

// When and at what rate one byte from the host was whole on the line.
struct ByteIn {
  double arrival_ns = 0;
  std::uint32_t rate = 0;
};

// Replies of a timeless line that go out together: everything one request
// earned after the same delay.
struct Burst {
  double due_ns = 0;
  double host_bit_ns = 0;
  std::vector<Transmission> transmissions;
};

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
  WireTap wire_tap;
  HandoverWatch handover_watch;
  RateWatch rate_watch;
  Line line_settings;
  std::optional<std::chrono::microseconds> model_tick;
  std::optional<StopSignal> stop;
  std::optional<PseudoTerminal> line;
  std::optional<DeviceLink> link;
  std::thread thread;

  // The bus thread's own, reset at each start.
  std::chrono::steady_clock::time_point epoch;
  std::vector<std::uint8_t> pending;
  std::vector<ByteIn> pending_times;
  // When the host's transmitter is done with what it has sent so far.
  double host_free_ns = 0;
  // The host's rate last told to the rate watch; 0 before its first byte.
  std::uint32_t watched_rate = 0;
  // One bit at the host's rate, as last read.
  double host_bit_ns = kNsPerSecond / kFallbackRate;
  HostUart host_uart;
  HostAdapter host_adapter;
  std::vector<Burst> bursts;
  std::vector<std::uint8_t> host_buffer;
  // The moving servos' clock, in seconds, when it ticks with the packets.
  double model_ticks_s = 0;

  Servo& servo(std::uint8_t id) {
    auto it = servos.find(id);
    if (it == servos.end()) throw std::out_of_range("no servo with ID " + std::to_string(id));
    return it->second;
  }
  template <typename Change>
  void for_each_with_id(std::uint8_t id, Change change) {
    auto [first, last] = servos.equal_range(id);
    if (first == last) throw std::out_of_range("no servo with ID " + std::to_string(id));
    for (auto it = first; it != last; ++it) change(it->second);
  }

  double now_ns() const {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - epoch)
        .count();
  }

  // Brings the moving servos up to a packet whose last byte came in then.
  void advance_models(double arrival_ns);
  void answer();
  // False once stopped.
  bool read_from_host();
  // Every chunk the host sends passes here, at the time it was read.
  void from_host(std::span<const std::uint8_t> chunk, std::uint32_t rate, double now);
  void schedule(std::vector<Reply>& replies, double request_end_ns, std::uint32_t rate, double now);
  // Every chunk the host receives passes here, when its receiver has it.
  void to_host(std::span<const std::uint8_t> bytes);
  void flush_host_buffer();
  void deliver(double now);
  std::optional<double> next_event() const;
  void report_replies(std::span<const std::vector<std::uint8_t>> replies) const;
};

bool Bus::State::read_from_host() {
  const std::uint32_t rate = host_rate(line->master());
  if (rate > 0) host_bit_ns = kNsPerSecond / rate;
  for (;;) {
    std::uint8_t buf[512];
    const ssize_t n = read(line->master(), buf, sizeof buf);
    if (n > 0) {
      if (rate_watch && rate > 0 && rate != watched_rate) {
        watched_rate = rate;
        rate_watch(rate, std::chrono::steady_clock::now());
      }
      if (wire_tap)
        wire_tap(true, std::span(buf, static_cast<std::size_t>(n)),
                 std::chrono::steady_clock::now());
      from_host(std::span(buf, static_cast<std::size_t>(n)), rate, now_ns());
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    // EIO or end of file: no one holds the slave side at this moment.
    return !stop->wait_for(kHangupRetryMs);
  }
}

void Bus::State::from_host(std::span<const std::uint8_t> chunk, std::uint32_t rate, double now) {
  // The host's bytes were written at once, but go out on the line one after
  // another behind whatever it sent before.
  const bool timed = !line_settings.instant && rate > 0;
  const double byte_ns = timed ? 10.0 * kNsPerSecond / rate : 0.0;
  const double line_start = timed ? std::max(now, host_free_ns) : now;
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    pending.push_back(chunk[i]);
    pending_times.push_back({line_start + static_cast<double>(i + 1) * byte_ns, rate});
  }
  host_free_ns = line_start + static_cast<double>(chunk.size()) * byte_ns;
  if (line_settings.echo) {
    if (timed) {
      host_uart.add({line_start, byte_ns / 10.0, {chunk.begin(), chunk.end()}, false});
    } else {
      to_host(chunk);
    }
  }

  FoundPackets found = find_packets(pending, rules.frame);
  std::vector<std::pair<std::size_t, std::vector<Reply>>> answers;
  {
    std::lock_guard guard(lock);
    for (const FoundPacket& packet : found.packets) {
      const ByteIn last = pending_times[packet.end - 1];
      std::vector<Reply> replies;
      advance_models(last.arrival_ns);
      rules.handle(packet.bytes, Hearing{last.rate, line_settings.mismatch == Mismatch::kGarbage},
                   servos, replies);
      take_settings(servos);
      answers.emplace_back(packet.end, std::move(replies));
    }
  }
  if (trace) {
    for (const FoundPacket& packet : found.packets) trace(true, packet.bytes);
  }
  for (auto& [end, replies] : answers) {
    const ByteIn last = pending_times[end - 1];
    schedule(replies, last.arrival_ns, last.rate, now);
  }
  const auto consumed = static_cast<std::ptrdiff_t>(found.consumed);
  pending.erase(pending.begin(), pending.begin() + consumed);
  pending_times.erase(pending_times.begin(), pending_times.begin() + consumed);
}

void Bus::State::advance_models(double arrival_ns) {
  double seconds = arrival_ns / kNsPerSecond;
  if (model_tick) {
    model_ticks_s += std::chrono::duration<double>(*model_tick).count();
    seconds = model_ticks_s;
  }
  for (auto& [id, servo] : servos) {
    if (servo.motion) servo.motion->advance_to(seconds, servo.memory);
  }
}

void Bus::State::schedule(std::vector<Reply>& replies, double request_end_ns, std::uint32_t rate,
                          double now) {
  const bool timed = !line_settings.instant && rate > 0;
  const double heard_rate = rate > 0 ? rate : kFallbackRate;
  std::map<int, Burst> by_delay;
  for (Reply& reply : replies) {
    const double bit_ns = kNsPerSecond / reply.rate.value_or(heard_rate);
    const double skew_ns = kClashSkewBits * reply.clash_index * bit_ns;
    if (timed) {
      const double turnaround_ns =
          std::chrono::duration<double, std::nano>(line_settings.turnaround).count();
      host_uart.add({request_end_ns + turnaround_ns + reply.delay_ms * kNsPerMs + skew_ns, bit_ns,
                     std::move(reply.bytes), true});
    } else {
      Burst& burst = by_delay[reply.delay_ms];
      burst.due_ns = now + reply.delay_ms * kNsPerMs;
      burst.host_bit_ns = kNsPerSecond / heard_rate;
      burst.transmissions.push_back({skew_ns, bit_ns, std::move(reply.bytes), true});
    }
  }
  for (auto& [delay, burst] : by_delay) bursts.push_back(std::move(burst));
}

void Bus::State::to_host(std::span<const std::uint8_t> bytes) {
  const std::size_t room = kHostBufferLimit - std::min(kHostBufferLimit, host_buffer.size());
  host_buffer.insert(host_buffer.end(), bytes.begin(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(std::min(room, bytes.size())));
  flush_host_buffer();
}

void Bus::State::flush_host_buffer() {
  std::size_t written = 0;
  while (written < host_buffer.size()) {
    const ssize_t n =
        write(line->master(), host_buffer.data() + written, host_buffer.size() - written);
    if (n > 0) {
      if (wire_tap) {
        wire_tap(false, std::span(host_buffer).subspan(written, static_cast<std::size_t>(n)),
                 std::chrono::steady_clock::now());
      }
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: the host's side is full; the rest waits until it reads. Any
    // other failure: the rest is lost on the line.
    if (n < 0 && errno != EAGAIN) written = host_buffer.size();
    break;
  }
  host_buffer.erase(host_buffer.begin(),
                    host_buffer.begin() + static_cast<std::ptrdiff_t>(written));
}

void Bus::State::report_replies(std::span<const std::vector<std::uint8_t>> replies) const {
  if (!trace) return;
  for (const auto& reply : replies) trace(false, reply);
}

void Bus::State::deliver(double now) {
  if (!host_buffer.empty()) flush_host_buffer();
  std::stable_sort(bursts.begin(), bursts.end(),
                   [](const Burst& a, const Burst& b) { return a.due_ns < b.due_ns; });
  while (!bursts.empty() && bursts.front().due_ns <= now) {
    const Burst burst = std::move(bursts.front());
    bursts.erase(bursts.begin());
    to_host(read_all(burst.transmissions, burst.host_bit_ns));
    std::vector<std::vector<std::uint8_t>> sent;
    for (const Transmission& t : burst.transmissions) sent.push_back(t.bytes);
    report_replies(sent);
  }
  if (!host_uart.idle()) {
    const HostUart::Taken taken = host_uart.take(now, host_bit_ns);
    host_adapter.receive(taken.bytes, taken.ends_ns);
    report_replies(taken.replies_done);
  }
  if (host_adapter.holding()) {
    for (const Handover& run : host_adapter.take(now, kFrameBits * host_bit_ns)) {
      if (handover_watch && run.cause != HandoverCause::kByte) {
        handover_watch(run.bytes.size(), run.cause,
                       epoch + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                   std::chrono::duration<double, std::nano>(run.at_ns)));
      }
      to_host(run.bytes);
    }
  }
}

std::optional<double> Bus::State::next_event() const {
  std::optional<double> next = host_uart.next_event(host_bit_ns);
  if (const auto handover = host_adapter.next_handover(kFrameBits * host_bit_ns)) {
    if (!next || *handover < *next) next = handover;
  }
  for (const Burst& burst : bursts) {
    if (!next || burst.due_ns < *next) next = burst.due_ns;
  }
  return next;
}

void Bus::State::answer() {
  // A byte is due every few microseconds at the higher rates: wake up when
  // it is, not the default 50 microseconds of timer slack later.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  for (;;) {
    deliver(now_ns());
    // The wait ends at the next byte's time or the next reply's, whichever
    // comes first, or when the host sends.
    timespec timeout{};
    timespec* wait = nullptr;
    if (const auto next = next_event()) {
      const double left = std::max(0.0, *next - now_ns());
      timeout.tv_sec = static_cast<time_t>(left / kNsPerSecond);
      timeout.tv_nsec = static_cast<long>(std::fmod(left, kNsPerSecond));
      wait = &timeout;
    }
    const short host_events = host_buffer.empty() ? POLLIN : POLLIN | POLLOUT;
    pollfd fds[2] = {{line->master(), host_events, 0}, {stop->fd(), POLLIN, 0}};
    if (ppoll(fds, 2, wait, nullptr) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !read_from_host()) return;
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
  if (!state_->servos.contains(id)) state_->servos.emplace(id, Servo{});
}

void Bus::add_clash(std::uint8_t id) {
  std::lock_guard guard(state_->lock);
  Servo twin = state_->servo(id);
  twin.packets = 0;
  twin.clash_index = static_cast<unsigned>(state_->servos.count(id));
  state_->servos.emplace(id, twin);
}

std::size_t Bus::servos_with_id(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servos.count(id);
}

bool Bus::has_servo(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servos.contains(id);
}

std::vector<std::uint8_t> Bus::servo_ids() const {
  std::lock_guard guard(state_->lock);
  std::vector<std::uint8_t> ids;
  for (const auto& [id, servo] : state_->servos) {
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  }
  return ids;
}

void Bus::set_memory(std::uint8_t id, std::uint8_t address, std::span<const std::uint8_t> bytes) {
  std::lock_guard guard(state_->lock);
  state_->for_each_with_id(id, [&](Servo& servo) { servo.write(address, bytes); });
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
  state_->for_each_with_id(id, [&](Servo& servo) { servo.fault = fault; });
}

Fault Bus::fault(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servo(id).fault;
}

std::uint64_t Bus::packets_received(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servo(id).packets;
}

void Bus::set_rate(std::uint8_t id, std::optional<std::uint32_t> rate) {
  std::lock_guard guard(state_->lock);
  state_->for_each_with_id(id, [&](Servo& servo) {
    servo.rate = rate;
    // A moving servo's rate is in its memory too, where the host reads it.
    if (servo.motion) {
      put_le(servo.memory, virtual_servo::kRateAddress, 4, rate.value_or(0));
    }
  });
}

void Bus::set_model(std::uint8_t id, Model model) {
  std::lock_guard guard(state_->lock);
  state_->for_each_with_id(id, [&](Servo& servo) {
    if (model == Model::kMemory) {
      servo.motion.reset();
    } else if (!servo.motion) {
      servo.motion.emplace();
      MovingServo::lay_out(servo.memory, id, servo.rate);
    }
  });
}

Model Bus::model(std::uint8_t id) const {
  std::lock_guard guard(state_->lock);
  return state_->servo(id).motion ? Model::kMoving : Model::kMemory;
}

void Bus::set_model_clock(std::optional<std::chrono::microseconds> tick) {
  std::lock_guard guard(state_->lifecycle);
  if (state_->thread.joinable()) throw std::logic_error("set_model_clock while the bus runs");
  state_->model_tick = tick;
}

void Bus::set_handover_watch(HandoverWatch watch) {
  std::lock_guard guard(state_->lifecycle);
  if (state_->thread.joinable()) throw std::logic_error("set_handover_watch while the bus runs");
  state_->handover_watch = std::move(watch);
}

void Bus::set_line(const Line& line) {
  std::lock_guard guard(state_->lifecycle);
  if (state_->thread.joinable()) throw std::logic_error("set_line while the bus runs");
  state_->line_settings = line;
}

Line Bus::line() const {
  std::lock_guard guard(state_->lifecycle);
  return state_->line_settings;
}

void Bus::set_trace(Trace trace) {
  std::lock_guard guard(state_->lifecycle);
  if (state_->thread.joinable()) throw std::logic_error("set_trace while the bus runs");
  state_->trace = std::move(trace);
}

void Bus::set_wire_tap(WireTap tap) {
  std::lock_guard guard(state_->lifecycle);
  if (state_->thread.joinable()) throw std::logic_error("set_wire_tap while the bus runs");
  state_->wire_tap = std::move(tap);
}

void Bus::set_rate_watch(RateWatch watch) {
  std::lock_guard guard(state_->lifecycle);
  if (state_->thread.joinable()) throw std::logic_error("set_rate_watch while the bus runs");
  state_->rate_watch = std::move(watch);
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
    // An ID or a rate preset in a moving servo's memory holds from the first
    // packet on, as one the host wrote does after its packet.
    take_settings(s.servos);
  }
  s.epoch = std::chrono::steady_clock::now();
  s.pending.clear();
  s.pending_times.clear();
  s.host_free_ns = 0;
  s.watched_rate = 0;
  s.host_uart = HostUart{};
  s.host_adapter = HostAdapter{s.line_settings.adapter};
  s.bursts.clear();
  s.host_buffer.clear();
  s.model_ticks_s = 0;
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
