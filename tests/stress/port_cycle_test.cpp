// A host that runs for days opens and closes its port again and again, or
// opens it by name over itself: nothing may pile up, neither descriptors nor
// records nor memory, and every new port answers.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host_library.h"
#include "process_resources.h"
#include "servo_sim/bus.h"

namespace {

constexpr int kCycles = 1000;
constexpr std::int32_t kBudgetMs = 2000;
// Allocator bookkeeping may move a little; one record left behind per cycle
// would be a thousand times more.
constexpr long kHeapSlack = 16L * 1024;

class PortCycles : public ::testing::TestWithParam<HostLibrary> {
 protected:
  void SetUp() override {
    bus_.add_servo(1);
    bus_.start();
    path_ = bus_.device_path();
  }

  long heap_growth_since(std::size_t before) const {
    return static_cast<long>(heap_in_use()) - static_cast<long>(before);
  }

  const HostLibrary& lib_ = GetParam();
  servo_sim::Bus bus_{lib_.protocol};
  std::string path_;
};

TEST_P(PortCycles, OpenAndCloseLeaveNothingBehind) {
  const std::size_t descriptors = open_descriptors();
  const std::size_t heap = heap_in_use();
  for (int i = 0; i < kCycles; ++i) {
    ComPort* port = lib_.open(path_.c_str(), 115200);
    ASSERT_NE(port, nullptr) << "cycle " << i;
    ASSERT_TRUE(lib_.ping(port, 1, kBudgetMs, nullptr)) << "cycle " << i;
    ASSERT_TRUE(lib_.close(port)) << "cycle " << i;
  }
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_LT(heap_growth_since(heap), kHeapSlack);
}

TEST_P(PortCycles, ReopeningByNameReplacesThePortAndLeavesNothingBehind) {
  const std::size_t descriptors = open_descriptors();
  const std::size_t heap = heap_in_use();
  ComPort* port = lib_.open(path_.c_str(), 115200);
  ASSERT_NE(port, nullptr);
  // Each open of the same name closes the port before it (which is not used
  // again) and takes the device over; the table never fills up.
  for (int i = 0; i < kCycles; ++i) {
    port = lib_.open(path_.c_str(), 115200);
    ASSERT_NE(port, nullptr) << "cycle " << i;
    ASSERT_TRUE(lib_.ping(port, 1, kBudgetMs, nullptr)) << "cycle " << i;
  }
  EXPECT_TRUE(lib_.close(port));
  EXPECT_EQ(open_descriptors(), descriptors);
  EXPECT_LT(heap_growth_since(heap), kHeapSlack);
}

INSTANTIATE_TEST_SUITE_P(Libraries, PortCycles, ::testing::ValuesIn(kHostLibraries),
                         HostLibraryName());

}  // namespace
