// The clock every library exports: milliseconds of the performance counter.
// The test reads the same counter around it, so the library's reading must
// fall between two of its own.
#pragma once

#include <windows.h>

#include "harness.h"
#include "stopwatch.h"

namespace wine_test {

template <class Calls>
void check_clock(const Calls& calls) {
  group("GetQueryPerformanceCounter");
  constexpr DWORD kSleepMs = 200;
  // Both clocks round through doubles.
  constexpr double kRoundingMs = 0.01;

  const Stopwatch outer;
  const double first = calls.GetQueryPerformanceCounter();
  const Stopwatch inner;
  Sleep(kSleepMs);
  const double inner_ms = inner.elapsed_ms();
  const double second = calls.GetQueryPerformanceCounter();
  const double outer_ms = outer.elapsed_ms();

  const double advanced = second - first;
  check(advanced > 0, "it advances across a sleep: %.3f to %.3f", first, second);
  check(advanced >= inner_ms - kRoundingMs && advanced <= outer_ms + kRoundingMs,
        "it counts milliseconds: %.3f while the counter measured %.3f to %.3f", advanced, inner_ms,
        outer_ms);
}

}  // namespace wine_test
