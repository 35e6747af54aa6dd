// The control loop a robot runs, through each kind of adapter: every cycle
// reads a word from each of six servos and sends them all their goals in one
// synchronised write, on a virtual bus that times its line and hands the host
// its bytes as that adapter would. Beside it, the fastest that adapter allows
// (loop_ceiling.h) and the same loop in Python with pyserial.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "clocks.h"
#include "loop_ceiling.h"
#include "measures.h"
#include "peer_process.h"
#include "servo_sim/bus.h"
#include "stats.h"
#include "word_reads.h"

namespace bench {

namespace {

using servo_sim::Adapter;

constexpr int kRates[] = {115200, 1000000};
constexpr std::size_t kServos = 6;
constexpr std::uint8_t kGoalAddress = 0x30;

struct Model {
  const char* name;
  Adapter adapter;
};

// The adapters as they come: a UART at Linux's trigger level and the usual
// timeout, a USB adapter at the 1 ms Linux sets on request and at the 16 ms
// it and Windows have by default.
const Model kModels[] = {
    {"byte-paced", {}},
    {"UART 8/4", {.kind = Adapter::Kind::kUart}},
    {"USB 1 ms", {.kind = Adapter::Kind::kUsb, .latency = std::chrono::milliseconds(1)}},
    {"USB 16 ms", {.kind = Adapter::Kind::kUsb, .latency = std::chrono::milliseconds(16)}},
};

// Voluntary context switches of the calling thread: each time it slept and
// was woken, by data or by a deadline.
long thread_wakeups() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw;
}

// `cycles` cycles on an open port; returns how many had every reply right.
long cycles_of(const Protocol& p, ComPort* port, long cycles) {
  std::uint8_t ids[kServos];
  std::uint16_t goals[kServos];
  for (std::size_t i = 0; i < kServos; ++i) ids[i] = static_cast<std::uint8_t>(i + 1);
  long right = 0;
  for (long c = 0; c < cycles; ++c) {
    bool all = true;
    for (std::size_t i = 0; i < kServos; ++i) {
      std::uint8_t word[2] = {};
      std::uint16_t status = 0;
      all = p.calls->read_word(port, ids[i], kAddress, word, kBudgetMs, &status) && status == 0 &&
            word[0] == ids[i] && word[1] == kAddress && all;
      goals[i] = static_cast<std::uint16_t>(c + i);
    }
    std::uint8_t payload[kMaxSyncPayload];
    const std::size_t length = p.sync_payload(ids, goals, kServos, kGoalAddress, payload);
    std::uint16_t status = 0;
    all = p.calls->write_sync(port, payload, static_cast<std::int32_t>(length), &status) && all;
    if (all) ++right;
  }
  return right;
}

ControlLoopResult measure_one(const Protocol& p, const Model& model, int baud, int rounds,
                              double seconds) {
  ControlLoopResult result;
  result.protocol = &p;
  result.model = model.name;
  result.baud = baud;
  result.rounds = rounds;

  servo_sim::Bus bus(p.description->id);
  for (std::size_t i = 1; i <= kServos; ++i) {
    const auto id = static_cast<std::uint8_t>(i);
    bus.add_servo(id);
    bus.set_memory(id, kAddress, {id, kAddress});
  }
  servo_sim::Line line{.instant = false};
  line.adapter = model.adapter;
  bus.set_line(line);
  // Every run of bytes written towards the host: what could wake it.
  std::atomic<long> handed_over{0};
  bus.set_wire_tap(
      [&](bool from_host, std::span<const std::uint8_t>, std::chrono::steady_clock::time_point) {
        if (!from_host) handed_over.fetch_add(1, std::memory_order_relaxed);
      });

  std::uint8_t payload[kMaxSyncPayload];
  const std::uint8_t ids[kServos] = {1, 2, 3, 4, 5, 6};
  const std::uint16_t goals[kServos] = {};
  const LoopBytes bytes{
      .reads = kServos,
      .request = p.request_size,
      .reply = p.reply_size,
      .sync = p.sync_payload(ids, goals, kServos, kGoalAddress, payload) + p.sync_framing,
      .turnaround_us = std::chrono::duration<double, std::micro>(line.turnaround).count()};
  result.ceiling_per_second = 1e6 / ceiling_cycle_us(model.adapter, baud, bytes);
  const long batch = std::max(8L, static_cast<long>(result.ceiling_per_second * seconds));

  bus.start();
  const std::string device = bus.device_path();
  ComPort* port = p.calls->open(device.c_str(), baud);
  if (port == nullptr) {
    result.failures = batch;
    return result;
  }
  result.failures += batch / 4 - cycles_of(p, port, batch / 4);  // warm up, find the beat
  std::vector<double> rates, cpus, wakes, runs;
  for (int r = 0; r < rounds; ++r) {
    const long runs_before = handed_over.load();
    const long wakes_before = thread_wakeups();
    const double cpu = thread_cpu_us();
    const double start = wall_us();
    result.failures += batch - cycles_of(p, port, batch);
    const double wall = wall_us() - start;
    cpus.push_back((thread_cpu_us() - cpu) / static_cast<double>(batch));
    rates.push_back(static_cast<double>(batch) / wall * 1e6);
    wakes.push_back(static_cast<double>(thread_wakeups() - wakes_before) /
                    static_cast<double>(batch));
    runs.push_back(static_cast<double>(handed_over.load() - runs_before) /
                   static_cast<double>(batch));
  }
  p.calls->close(port);
  result.ours.per_second = median(rates);
  result.ours.cpu_us = median(cpus);
  result.wakeups = median(wakes);
  result.handovers = median(runs);

  // pyserial on the same bus once the library has let go of it.
  result.pyserial = peer_on_line("pyserial (Python)", device.c_str(), p, "pyserial_control_loop.py",
                                 batch, {std::to_string(baud)}, rounds);
  return result;
}

}  // namespace

std::vector<ControlLoopResult> measure_control_loop(int rounds, double seconds_per_round) {
  std::vector<ControlLoopResult> results;
  for (const Protocol* p : all_protocols()) {
    for (int baud : kRates) {
      for (const Model& model : kModels)
        results.push_back(measure_one(*p, model, baud, rounds, seconds_per_round));
    }
  }
  return results;
}

}  // namespace bench
