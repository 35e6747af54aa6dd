// Through servo-tap: the library's word read against a responder, through the
// tap and straight, in interleaved rounds, with the tap's own CPU per
// transaction beside the host's.
#include <cstdint>
#include <vector>

#include "clocks.h"
#include "lines.h"
#include "measures.h"
#include "stats.h"
#include "tap_line.h"
#include "word_reads.h"

namespace bench {

namespace {

// The rate the tap's cost is set against: 10 bits a byte at 1,000,000 baud.
constexpr double kLineUsPerByte = 10.0;

}  // namespace

TapResult measure_tap(const Protocol& protocol, int rounds, long batch, const char* tap_program) {
  TapResult result;
  result.protocol = &protocol;
  result.rounds = rounds;
  result.batch = batch;
  result.line_us =
      static_cast<double>(protocol.request_size + protocol.reply_size) * kLineUsPerByte;
  if (tap_program == nullptr) {
    result.skipped = "servo-tap was not built";
    return result;
  }
  LibraryLine direct(protocol, FarEnd::kAnswers);
  TapLine traced(protocol, tap_program, false);
  TapLine quiet(protocol, tap_program, true);
  if (!direct.ok()) result.skipped = "no line";
  if (!traced.problem().empty()) result.skipped = traced.problem();
  if (!quiet.problem().empty()) result.skipped = quiet.problem();
  if (!result.skipped.empty()) return result;

  const auto n = static_cast<double>(batch);
  struct Way {
    ComPort* port;
    const TapLine* tap;
    std::vector<double> rate, host_cpu, tap_cpu;
  };
  Way ways[] = {{direct.port(), nullptr, {}, {}, {}},
                {traced.port(), &traced, {}, {}, {}},
                {quiet.port(), &quiet, {}, {}, {}}};
  constexpr int kWays = sizeof ways / sizeof ways[0];
  for (Way& w : ways) word_reads(protocol, w.port, batch / 4);
  for (int r = 0; r < rounds; ++r) {
    // Rotate which goes first, so that none always follows another.
    for (int i = 0; i < kWays; ++i) {
      Way& w = ways[(i + r) % kWays];
      const double cpu = thread_cpu_us();
      const double tap = w.tap != nullptr ? w.tap->tap_cpu_us() : 0;
      const double wall = wall_us();
      result.failures += batch - word_reads(protocol, w.port, batch);
      w.rate.push_back(n / (wall_us() - wall) * 1e6);
      w.host_cpu.push_back((thread_cpu_us() - cpu) / n);
      if (w.tap != nullptr) w.tap_cpu.push_back((w.tap->tap_cpu_us() - tap) / n);
    }
  }
  result.direct = {median(ways[0].rate), median(ways[0].host_cpu)};
  result.tapped = {median(ways[1].rate), median(ways[1].host_cpu)};
  result.tap_cpu_us = median(ways[1].tap_cpu);
  result.quiet = {median(ways[2].rate), median(ways[2].host_cpu)};
  result.quiet_tap_cpu_us = median(ways[2].tap_cpu);
  return result;
}

}  // namespace bench
