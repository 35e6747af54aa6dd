// Raw RS command and return packets: a host composing its own commands gets
// the servo's return packet byte for byte.
#include "bus_test.h"
#include "kovent.h"

namespace {

// Sent with an address, a length and a zero byte, this makes the servo answer with the bytes it
// holds there.
constexpr std::uint8_t kFlagReturnBlock = 0x0F;
// Sent with a write, this makes the servo answer; the test below counts on that reply to know the
// write was handled.
constexpr std::uint8_t kFlagAcknowledge = 0x09;

using RsRawPacket = BusTest;

TEST_F(RsRawPacket, ReadCommandBringsBackTheReturnPacket) {
  bus_.set_memory(1, 0x2A, {0x34, 0x12});
  const std::uint8_t request[] = {0x2A, 0x02, 0x00};
  EXPECT_TRUE(RS_TxPacket(port_, 1, kFlagReturnBlock, request, sizeof request, &status_));
  EXPECT_EQ(status_, 0);

  std::uint8_t buffer[32];
  std::int32_t received = -1;
  // A value no good receive leaves behind, so the zero below must come from this call and not from
  // the send.
  status_ = 0xFFFF;
  EXPECT_TRUE(RS_RxPacket(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  // Stops the test here on a mismatch, since received bounds the range copied next and may still
  // be -1.
  ASSERT_EQ(received, 10);
  // The last byte is the XOR of the seven after FD DF: 01^00^2A^02^01^34^12 = 0E.
  EXPECT_EQ(Bytes(buffer, buffer + received),
            (Bytes{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E}));
}

TEST_F(RsRawPacket, WriteCommandChangesTheServoAndIsAcknowledged) {
  // Address 0x1E, length 2, a 0x01, then the two data bytes.
  const std::uint8_t request[] = {0x1E, 0x02, 0x01, 0xAA, 0x55};
  EXPECT_TRUE(RS_TxPacket(port_, 3, kFlagAcknowledge, request, sizeof request, &status_));

  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_TRUE(RS_RxPacket(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  // The acknowledgement: 18 bytes of the servo's state from address 42.
  ASSERT_EQ(received, 26);
  // Only the fixed start is compared; 18 state bytes and a checksum follow, 7 + 18 + 1 = 26.
  EXPECT_EQ(Bytes(buffer, buffer + 7), (Bytes{0xFD, 0xDF, 0x03, 0x00, 42, 18, 0x01}));
  EXPECT_EQ(bus_.memory(3, 0x1E, 2), (Bytes{0xAA, 0x55}));
}

TEST_F(RsRawPacket, ReplyTooLongForTheBufferIsRefusedAndDroppedByTheNextSend) {
  bus_.set_memory(1, 0, pattern(1, 20));
  const std::uint8_t request[] = {0x00, 20, 0x00};
  ASSERT_TRUE(RS_TxPacket(port_, 1, kFlagReturnBlock, request, sizeof request, &status_));

  // 28 bytes announced, 27 of room: only the header is read.
  std::uint8_t buffer[27];
  std::int32_t received = -1;
  // The reply is 7 + 20 + 1 = 28 bytes, one more than fits.
  EXPECT_FALSE(RS_RxPacket(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, HeaderError);
  EXPECT_EQ(received, 6);

  // The 22 bytes left behind would read as a malformed header.
  std::uint8_t destination[20];
  status_ = 0xFFFF;
  EXPECT_TRUE(RS_ReadBlockData(port_, 1, 0, destination, 20, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Bytes(destination, destination + 20), pattern(1, 20));
}

TEST_F(RsRawPacket, ReceiveWithNothingComingWaitsOutItsBudget) {
  std::uint8_t buffer[32];
  std::int32_t received = -1;
  bool ok = true;
  const double elapsed = elapsed_ms(
      [&] {
        return RS_RxPacket(port_, buffer, sizeof buffer, &received, kShortBudgetMs, &status_);
      },
      ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status_, Timeout);
  // Zero replaces the -1 set above, so the count is written on a timeout too.
  EXPECT_EQ(received, 0);
  expect_waited_out(elapsed, kShortBudgetMs);
}

}  // namespace
