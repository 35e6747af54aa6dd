// Beside the barest clients: the library's word read and three minimal C
// clients of the same bytes (client_line.h) take turns, in rotated rounds, on
// each kind of line a host meets, from a far end that answers at once to a
// USB adapter's latency timer. Their CPU per transaction against the client
// that keeps a deadline as the library must (floordl), and their rates
// against the fastest of the three, say what the library adds on each line
// and what the line allows anyone.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <vector>

#include "client_line.h"
#include "clocks.h"
#include "measures.h"
#include "stats.h"

namespace bench {

namespace {

using servo_sim::Adapter;
using std::chrono::microseconds;
using std::chrono::nanoseconds;

constexpr std::int32_t kMegabaud = 1000000;

nanoseconds at_once(const Protocol&) {
  return nanoseconds::zero();
}

// A servo's usual turnaround, with the line itself taking no time.
nanoseconds after_turnaround(const Protocol&) {
  return microseconds(100);
}

// The request's and the reply's bytes at ten bits each at 1,000,000 baud and
// the turnaround between them, the reply then handed over whole: the line's
// own time, without the byte-by-byte hand-overs of the virtual bus.
nanoseconds exact_line(const Protocol& p) {
  return microseconds(static_cast<long>(p.request_size + p.reply_size) * 10 + 100);
}

const LineModel kModels[] = {
    {"instant", false, at_once, kMegabaud, {}},
    {"100 us", false, after_turnaround, kMegabaud, {}},
    {"exact line 1M", false, exact_line, kMegabaud, {}},
    {"byte-paced 115200", true, nullptr, 115200, {}},
    {"byte-paced 1M", true, nullptr, kMegabaud, {}},
    {"UART 8/4 1M", true, nullptr, kMegabaud, {.kind = Adapter::Kind::kUart}},
    {"USB 1 ms 1M",
     true,
     nullptr,
     kMegabaud,
     {.kind = Adapter::Kind::kUsb, .latency = std::chrono::milliseconds(1)}},
};

constexpr long kWarmTransactions = 30;
constexpr long kLeastBatch = 30;

struct Batch {
  double cpu_us = 0;
  double wall_us = 0;
  long wakeups = 0;
  long failures = 0;
};

// Voluntary context switches of the calling thread: each time it slept and
// was woken, which is where most of a transaction's CPU goes on a tty.
long thread_wakeups() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw;
}

Batch timed(ClientLine& line, long count) {
  Batch b;
  const long wakeups = thread_wakeups();
  const double cpu = thread_cpu_us();
  const double wall = wall_us();
  b.failures = count - line.transactions(count);
  b.wall_us = wall_us() - wall;
  b.cpu_us = thread_cpu_us() - cpu;
  b.wakeups = thread_wakeups() - wakeups;
  return b;
}

ClientsResult measure_one(const Protocol& p, const LineModel& model, int rounds, double seconds) {
  ClientsResult result;
  result.protocol = &p;
  result.line = model.name;
  result.rate_goal = model.bus;
  result.rounds = rounds;
  result.seconds = seconds;
  static_assert(std::size(decltype(result.clients){}) == kClientCount);
  std::vector<std::unique_ptr<ClientLine>> lines;
  for (Client c : kClients) {
    lines.push_back(std::make_unique<ClientLine>(p, model, c));
    if (!lines.back()->ok()) {
      result.failures = -1;
      return result;
    }
  }
  constexpr std::size_t kFloorDl = static_cast<std::size_t>(Client::kFloorDl);

  // Warm every line up; the library's rate sizes the batches, so that every
  // line's rounds take about as long.
  for (auto& line : lines) result.failures += timed(*line, kWarmTransactions).failures;
  const Batch sizing = timed(*lines[0], kWarmTransactions);
  result.failures += sizing.failures;
  result.batch =
      std::max(kLeastBatch, static_cast<long>(seconds * kWarmTransactions * 1e6 / sizing.wall_us));

  // Rates are compared pairwise, each client's over each minimal client's in
  // the same round; the fastest client is the one this client comes lowest
  // against. Taking the fastest of each round instead would let the luckiest
  // of three noisy batches set the bar.
  std::vector<double> cpu[kClientCount], rate[kClientCount], wakes[kClientCount],
      cpu_ratio[kClientCount], rate_ratio[kClientCount][kClientCount];
  const auto n = static_cast<double>(result.batch);
  for (int r = 0; r < rounds; ++r) {
    Batch b[kClientCount];
    // Rotate which goes first, so that none always follows another.
    for (int i = 0; i < kClientCount; ++i) {
      const int k = (i + r) % kClientCount;
      b[k] = timed(*lines[static_cast<std::size_t>(k)], result.batch);
    }
    for (int k = 0; k < kClientCount; ++k) {
      result.failures += b[k].failures;
      cpu[k].push_back(b[k].cpu_us / n);
      rate[k].push_back(n / b[k].wall_us * 1e6);
      wakes[k].push_back(static_cast<double>(b[k].wakeups) / n);
      cpu_ratio[k].push_back(b[k].cpu_us / b[kFloorDl].cpu_us);
      for (int j = 1; j < kClientCount; ++j)
        rate_ratio[k][j].push_back(b[j].wall_us / b[k].wall_us);
    }
  }
  for (int k = 0; k < kClientCount; ++k) {
    ClientRow& row = result.clients[k];
    row.cost = {median(rate[k]), median(cpu[k])};
    row.wakeups = median(wakes[k]);
    row.cpu_over_floordl = median(cpu_ratio[k]);
    row.rate_over_best = median(rate_ratio[k][1]);
    for (int j = 2; j < kClientCount; ++j)
      row.rate_over_best = std::min(row.rate_over_best, median(rate_ratio[k][j]));
  }
  return result;
}

}  // namespace

std::vector<ClientsResult> measure_clients(int rounds, double seconds_per_batch) {
  std::vector<ClientsResult> results;
  for (const LineModel& model : kModels) {
    for (const Protocol* p : all_protocols())
      results.push_back(measure_one(*p, model, rounds, seconds_per_batch));
  }
  return results;
}

}  // namespace bench
