// The line going away under an open port (the adapter unplugged; here the bus
// closing its pseudo-terminal): the port stops counting as active, and no call
// hangs on the dead line.
#include <chrono>
#include <thread>

#include "answer.h"
#include "bus_test.h"

namespace {

using BusLoss = BusOverLibraries;

TEST_P(BusLoss, PortTurnsInactiveAndTheNextCallFailsAtOnce) {
  ASSERT_TRUE(linked().active(port_));
  bus_.stop();
  EXPECT_FALSE(linked().active(port_));

  std::uint8_t destination[2] = {0xEE, 0xEE};
  bool ok = true;
  const double elapsed = elapsed_ms(
      [&] { return linked().read_word(port_, 1, 0x2A, destination, kBudgetMs, &status_); }, ok);
  EXPECT_FALSE(ok);
  // The request cannot be written to a line with no far end.
  EXPECT_EQ(status_, PortError);
  EXPECT_LT(elapsed, kBudgetMs / 2.0);
  EXPECT_EQ(destination[0], 0xEE);
  EXPECT_EQ(destination[1], 0xEE);
}

TEST_P(BusLoss, ReceiveWaitingOnTheLineEndsWhenItGoesAway) {
  constexpr std::int32_t kLongBudgetMs = 5000;
  bus_.set_fault(1, Answer().silent());
  std::thread unplug([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bus_.stop();
  });
  std::uint8_t destination[2] = {0xEE, 0xEE};
  bool ok = true;
  const double elapsed = elapsed_ms(
      [&] { return linked().read_word(port_, 1, 0x2A, destination, kLongBudgetMs, &status_); }, ok);
  unplug.join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(status_, Timeout);
  EXPECT_LT(elapsed, kLongBudgetMs / 2.0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, BusLoss, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
