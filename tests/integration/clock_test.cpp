// The exported clock counts real milliseconds.
#include <chrono>
#include <thread>

#include "bus_test.h"

namespace {

using Clock = ::testing::TestWithParam<HostLibrary>;

TEST_P(Clock, AdvancesByTheTimeThatPassed) {
  constexpr double kSleepMs = 50;
  // The clock takes no port, so no bus is started here.
  const double before = linked().clock_ms();
  std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(kSleepMs));
  const double passed = linked().clock_ms() - before;
  // The sleep lasts at least 50 ms, so the floor is exact; a clock in seconds would give about
  // 0.05, one in microseconds over 50000.
  EXPECT_GE(passed, kSleepMs);
  EXPECT_LT(passed, 2 * kSleepMs);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Clock, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
