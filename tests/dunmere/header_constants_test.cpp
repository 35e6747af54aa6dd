// The named values of dunmere.h are what the library does: the command bytes
// its transactions send, the reply bit it expects, and the address and length
// edges where it starts refusing. A host builds packets and buffers from
// these, so a header that drifts from the library misleads it.
#include <cstdint>
#include <vector>

#include "b3m_line.h"

namespace {

using HeaderConstants = B3mLine;

TEST_F(HeaderConstants, CommandsAreTheOnesSentAndAnswered) {
  answer_with(reply_packet(B3M_COMMAND_READ, 1, {0x10, 0x27}));
  std::uint8_t word[2];
  EXPECT_TRUE(B3M_ReadWordData(port_, 1, 0x2C, word, 100, &status_));
  answer_with(reply_packet(B3M_COMMAND_WRITE, 1));
  EXPECT_TRUE(B3M_WriteByteData(port_, 1, 0x28, 2, 100, &status_));
  answer_with(reply_packet(B3M_COMMAND_READ, 1, {0}));
  EXPECT_TRUE(B3M_Ping(port_, 1, 100, &status_));
  EXPECT_FALSE(B3M_Ping(port_, B3M_BROADCAST_ID, 100, &status_));
  EXPECT_EQ(status_, BroadcastRead);
  const std::vector<Bytes> w = writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0][1], B3M_COMMAND_READ);
  EXPECT_EQ(w[1][1], B3M_COMMAND_WRITE);
  EXPECT_EQ(w[2][1], B3M_COMMAND_READ);
  // The reply helper adds 0x80 itself; the header's bit is that one.
  EXPECT_EQ(reply_packet(B3M_COMMAND_READ, 1)[1], B3M_COMMAND_READ | B3M_REPLY_BIT);
}

TEST_F(HeaderConstants, AddressAndLengthLimitsAreTheEdges) {
  std::uint8_t buffer[256] = {};
  // A read takes any address; only its length is limited.
  answer_with(reply_packet(B3M_COMMAND_READ, 1, Bytes(B3M_MAX_READ_LENGTH, 0)));
  EXPECT_TRUE(B3M_ReadBlockData(port_, 1, 0xF0, buffer, B3M_MAX_READ_LENGTH, 100, &status_));
  EXPECT_FALSE(B3M_ReadBlockData(port_, 1, 0, buffer, B3M_MAX_READ_LENGTH + 1, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  // A write ends at B3M_MAX_WRITE_END at the latest.
  answer_with(reply_packet(B3M_COMMAND_WRITE, 1));
  EXPECT_TRUE(B3M_WriteBlockData(port_, 1, B3M_MAX_WRITE_END - 7, buffer, 7, 100, &status_));
  EXPECT_FALSE(B3M_WriteBlockData(port_, 1, B3M_MAX_WRITE_END - 7, buffer, 8, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  EXPECT_TRUE(B3M_WriteSyncData(port_, buffer, B3M_MAX_SYNC_LENGTH, &status_));
  EXPECT_FALSE(B3M_WriteSyncData(port_, buffer, B3M_MAX_SYNC_LENGTH + 1, &status_));
  EXPECT_EQ(status_, LengthError);
}

}  // namespace
