// B3M's own export, the line-time estimate: ten bits a byte at the port's
// stored rate.
#include <chrono>
#include <cstdint>
#include <future>
#include <limits>

#include "com_port.h"
#include "dunmere.h"
#include "library_line.h"
#include "lock_guard.h"

namespace {

using CalcTimeout = OverLibraries;

struct EstimateCase {
  std::int32_t baud_rate;
  std::uint32_t count;
  std::uint32_t expected_ms;
};
void PrintTo(const EstimateCase& c, std::ostream* os) {
  *os << c.count << " bytes at " << c.baud_rate;
}

class CalcTimeoutAt : public LibraryLine, public ::testing::WithParamInterface<EstimateCase> {};

TEST_P(CalcTimeoutAt, IsTheLineTimeCutTowardZero) {
  const EstimateCase c = GetParam();
  ASSERT_TRUE(linked().change_baudrate(port_, c.baud_rate));
  EXPECT_EQ(B3M_CalcTimeout(port_, c.count), c.expected_ms);
}

constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

INSTANTIATE_TEST_SUITE_P(Rates, CalcTimeoutAt,
                         ::testing::Values(EstimateCase{300, 12, 400}, EstimateCase{900, 1, 11},
                                           EstimateCase{115200, 0, 0}, EstimateCase{115200, 11, 0},
                                           EstimateCase{115200, 12, 1},
                                           // Past 429496 bytes the product no longer fits 32 bits;
                                           // wrapped, this would give 6120.
                                           EstimateCase{115200, 500000, 43402},
                                           // Too long to say in 32 bits: the longest time there is.
                                           EstimateCase{1, kMax, kMax}));

TEST_P(CalcTimeout, NullPortGivesZero) {
  EXPECT_EQ(B3M_CalcTimeout(nullptr, 12), 0u);
}

// A refused rate change still stores the rate asked for.
TEST_P(CalcTimeout, StoredRateOfZeroOrLessGivesZero) {
  scripted::refuse(scripted::Call::kSetLineSettings);
  for (const std::int32_t rate : {0, -9600}) {
    ASSERT_FALSE(linked().change_baudrate(port_, rate));
    EXPECT_EQ(B3M_CalcTimeout(port_, 12), 0u) << rate;
  }
}

// A host may size a budget while another thread waits on the port: the
// estimate must not wait for the packet lock.
TEST_P(CalcTimeout, AnswersWhileThePortIsBusy) {
  core::LockGuard busy(port_->packet_lock);
  auto estimate = std::async(std::launch::async, [this] { return B3M_CalcTimeout(port_, 1152); });
  ASSERT_EQ(estimate.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(estimate.get(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, CalcTimeout, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
