// Cost per transaction: the library's word read and the floor loops take
// turns on lines of the same kind, so that whatever else the machine does
// falls on all alike.
#include <cstdint>
#include <functional>

#include "clocks.h"
#include "lines.h"
#include "measures.h"
#include "stats.h"

namespace bench {

namespace {

struct Batch {
  double cpu_us = 0;
  double wall_us = 0;
  long failures = 0;
};

Batch timed(long count, const std::function<long(long)>& run) {
  Batch b;
  const double cpu = thread_cpu_us();
  const double wall = wall_us();
  b.failures = count - run(count);
  b.wall_us = wall_us() - wall;
  b.cpu_us = thread_cpu_us() - cpu;
  return b;
}

constexpr std::uint8_t kId = 1;
constexpr std::uint8_t kAddress = 0x2A;
constexpr std::int32_t kBudgetMs = 100;

long library_transactions(const Protocol& p, ComPort* port, long count) {
  long right = 0;
  for (long i = 0; i < count; ++i) {
    std::uint8_t word[2] = {};
    std::uint16_t status = 0;
    if (p.read_word(port, kId, kAddress, word, kBudgetMs, &status) && status == 0 &&
        word[0] == kId && word[1] == kAddress)
      ++right;
  }
  return right;
}

}  // namespace

CostResult measure_cost(const Protocol& protocol, int rounds, long batch) {
  CostResult result;
  result.protocol = &protocol;
  result.rounds = rounds;
  result.batch = batch;
  LibraryLine ours(protocol, FarEnd::kAnswers);
  FloorLine floor(protocol, 0);
  FloorLine deadline_floor(protocol, kBudgetMs);
  if (!ours.ok() || !floor.ok() || !deadline_floor.ok()) {
    result.failures = -1;
    return result;
  }
  using Run = std::function<long(long)>;
  const Run runs[] = {
      [&](long n) { return library_transactions(protocol, ours.port(), n); },
      [&](long n) { return floor.transactions(n); },
      [&](long n) { return deadline_floor.transactions(n); },
  };
  constexpr int kRuns = sizeof runs / sizeof runs[0];

  // Warm caches, page tables and the scheduler's view of every thread.
  for (const Run& run : runs) timed(batch / 4, run);

  std::vector<double> cpu[kRuns], rate[kRuns], cpu_ratio, wall_ratio, deadline_ratio,
      deadline_floor_ratio;
  for (int r = 0; r < rounds; ++r) {
    Batch b[kRuns];
    // Rotate which goes first, so that none always follows another.
    for (int i = 0; i < kRuns; ++i) {
      const int k = (i + r) % kRuns;
      b[k] = timed(batch, runs[k]);
    }
    const auto n = static_cast<double>(batch);
    for (int k = 0; k < kRuns; ++k) {
      result.failures += b[k].failures;
      cpu[k].push_back(b[k].cpu_us / n);
      rate[k].push_back(n / b[k].wall_us * 1e6);
    }
    cpu_ratio.push_back(b[0].cpu_us / b[1].cpu_us);
    wall_ratio.push_back(b[0].wall_us / b[1].wall_us);
    deadline_ratio.push_back(b[0].cpu_us / b[2].cpu_us);
    deadline_floor_ratio.push_back(b[2].cpu_us / b[1].cpu_us);
  }
  result.ours = {median(rate[0]), median(cpu[0])};
  result.floor = {median(rate[1]), median(cpu[1])};
  result.deadline_floor = {median(rate[2]), median(cpu[2])};
  result.cpu_ratio = median(cpu_ratio);
  result.wall_ratio = median(wall_ratio);
  result.cpu_ratio_to_deadline_floor = median(deadline_ratio);
  result.deadline_floor_cpu_ratio = median(deadline_floor_ratio);
  return result;
}

}  // namespace bench
