// Receives on a line whose far end never answers: how much CPU the waiting
// thread burns, and how close to its budget each receive ends.
#include <cstdint>

#include "clocks.h"
#include "lines.h"
#include "measures.h"
#include "stats.h"

namespace bench {

namespace {

constexpr std::uint16_t kTimeout = 0x0100;

}  // namespace

WaitResult measure_wait(const Protocol& protocol, int budget_ms, int receives) {
  WaitResult result;
  result.protocol = &protocol;
  result.budget_ms = budget_ms;
  result.receives = receives;
  LibraryLine line(protocol, FarEnd::kSilent);
  if (!line.ok()) {
    result.without_timeout = receives;
    return result;
  }
  std::vector<double> over_ms;
  double cpu_total = 0;
  double wall_total = 0;
  for (int i = 0; i < receives; ++i) {
    std::uint8_t buffer[256];
    std::int32_t received = 0;
    std::uint16_t status = 0;
    const double cpu = thread_cpu_us();
    const double wall = wall_us();
    const bool ok = protocol.calls->rx_packet(line.port(), buffer, sizeof buffer, &received,
                                              budget_ms, &status);
    const double waited = wall_us() - wall;
    cpu_total += thread_cpu_us() - cpu;
    wall_total += waited;
    if (ok || (status & kTimeout) == 0) ++result.without_timeout;
    over_ms.push_back(waited / 1000 - budget_ms);
  }
  result.cpu_share = cpu_total / wall_total;
  result.earliest_ms = lowest(over_ms);
  result.median_ms = median(over_ms);
  result.worst_ms = highest(over_ms);
  return result;
}

}  // namespace bench
