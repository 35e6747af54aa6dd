// Ping: a one-byte read of address 0.
#include "b3m_line.h"

namespace {

using Ping = B3mLine;

// The servo reports 0x02 in its status byte; the ping still succeeds and passes that byte on in
// the status word.
TEST_F(Ping, ReadsOneByteOfAddressZero) {
  answer_with(reply_packet(0x03, 5, {0x00}, 0x02));
  EXPECT_TRUE(B3M_Ping(port_, 5, 100, &status_));
  EXPECT_EQ(status_, 0x02);
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x03, 5, {0x00, 0x01})});
}

TEST_F(Ping, SilentServoFailsWithTimeoutAtTheBudget) {
  EXPECT_FALSE(B3M_Ping(port_, 5, 60, &status_));
  EXPECT_EQ(status_, Timeout);
  // The scripted clock makes the wait exact: a 60 ms budget ends at 60 ms, neither sooner nor
  // later.
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 60);
}

TEST_F(Ping, AnotherServosAnswerIsAMismatch) {
  answer_with(reply_packet(0x03, 6, {0x00}));
  EXPECT_FALSE(B3M_Ping(port_, 5, 100, &status_));
  EXPECT_EQ(status_, IdMismatch);
}

TEST_F(Ping, BroadcastIdIsARefusedRead) {
  EXPECT_FALSE(B3M_Ping(port_, 255, 100, &status_));
  EXPECT_EQ(status_, BroadcastRead);
  EXPECT_TRUE(writes().empty());
}

}  // namespace
