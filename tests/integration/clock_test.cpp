// The exported clock counts real milliseconds.
#include <chrono>
#include <thread>

#include "bus_test.h"

namespace {

TEST(Clock, AdvancesByTheTimeThatPassed) {
  constexpr double kSleepMs = 50;
  const double before = kLibrary.clock_ms();
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kSleepMs));
  const double passed = kLibrary.clock_ms() - before;
  EXPECT_GE(passed, kSleepMs);
  EXPECT_LT(passed, 2 * kSleepMs);
}

}  // namespace
