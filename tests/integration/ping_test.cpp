// Pinging a servo: found when it is there, a timeout when nothing answers.
#include "bus_test.h"

namespace {

using Ping = BusOverLibraries;

TEST_P(Ping, FindsAServoThatIsThereAndWaitsOutOneThatIsNot) {
  EXPECT_TRUE(linked().ping(port_, 4, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);

  status_ = 0xFFFF;
  bool ok = true;
  const double elapsed =
      elapsed_ms([&] { return linked().ping(port_, 9, kShortBudgetMs, &status_); }, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status_, Timeout);
  expect_waited_out(elapsed, kShortBudgetMs);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Ping, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
