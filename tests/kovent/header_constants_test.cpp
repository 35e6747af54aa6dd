// The named values of kovent.h are what the library does: the flag bytes its
// transactions send and the length edges where it starts refusing. A host
// builds packets and buffers from these, so a header that drifts from the
// library misleads it.
#include <cstdint>
#include <vector>

#include "rs_line.h"

namespace {

using HeaderConstants = RsLine;

TEST_F(HeaderConstants, FlagsAreTheOnesSent) {
  answer_with(return_packet(1, 0, 0x2A, {0x34, 0x12}));
  std::uint8_t word[2];
  EXPECT_TRUE(RS_ReadWordData(port_, 1, 0x2A, word, 100, &status_));
  answer_with(acknowledgement(1));
  EXPECT_TRUE(RS_WriteByteData(port_, 1, 0x30, 5, 100, &status_));
  answer_with(acknowledgement(1));
  EXPECT_TRUE(RS_Ping(port_, 1, 100, &status_));
  EXPECT_TRUE(RS_WriteByteData(port_, RS_BROADCAST_ID, 0x30, 5, 100, &status_));
  const std::vector<Bytes> w = writes();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0][3], RS_FLAG_REPLY_MEMORY);
  EXPECT_EQ(w[1][3], RS_FLAG_REPLY_STATUS);
  EXPECT_EQ(w[2][3], RS_FLAG_REPLY_STATUS);
  EXPECT_EQ(w[3][2], RS_BROADCAST_ID);
  EXPECT_EQ(w[3][3], RS_FLAG_NO_REPLY);
}

TEST_F(HeaderConstants, LengthLimitsAreTheEdges) {
  std::uint8_t buffer[256] = {};
  answer_with(return_packet(1, 0, 0, Bytes(RS_MAX_READ_LENGTH, 0)));
  EXPECT_TRUE(RS_ReadBlockData(port_, 1, 0, buffer, RS_MAX_READ_LENGTH, 100, &status_));
  EXPECT_FALSE(RS_ReadBlockData(port_, 1, 0, buffer, RS_MAX_READ_LENGTH + 1, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  answer_with(acknowledgement(1));
  EXPECT_TRUE(RS_WriteBlockData(port_, 1, 0, buffer, RS_MAX_WRITE_LENGTH, 100, &status_));
  EXPECT_FALSE(RS_WriteBlockData(port_, 1, 0, buffer, RS_MAX_WRITE_LENGTH + 1, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  // A synchronised write of one part of 177 bytes fills the longest payload.
  buffer[1] = RS_MAX_PAYLOAD_LENGTH - 3;
  buffer[2] = 1;
  EXPECT_TRUE(RS_WriteSyncData(port_, buffer, RS_MAX_PAYLOAD_LENGTH, &status_));
  buffer[1] = RS_MAX_PAYLOAD_LENGTH - 2;
  EXPECT_FALSE(RS_WriteSyncData(port_, buffer, RS_MAX_PAYLOAD_LENGTH + 1, &status_));
  EXPECT_EQ(status_, LengthError);
}

}  // namespace
