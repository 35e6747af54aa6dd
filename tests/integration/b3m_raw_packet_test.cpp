// Raw B3M command and reply packets: a host composing its own commands gets
// the servo's reply byte for byte.
#include "bus_test.h"
#include "dunmere.h"

namespace {

constexpr std::uint8_t kCommandRead = 0x03;
constexpr std::uint8_t kCommandWrite = 0x04;

class B3mRawPacket : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    bus_.add_servo(0);
  }
};

TEST_F(B3mRawPacket, ReadCommandBringsBackTheReply) {
  bus_.set_memory(0, 0x2C, {0x10, 0x27});
  const std::uint8_t request[] = {0x2C, 0x02};
  // A raw send keeps what its caller had in the word.
  status_ = 0x1234;
  EXPECT_TRUE(B3M_TxPacket(port_, 0, kCommandRead, request, sizeof request, &status_));
  EXPECT_EQ(status_, 0x1234);

  std::uint8_t buffer[16];
  std::int32_t received = -1;
  EXPECT_TRUE(B3M_RxPacket(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Bytes(buffer, buffer + received), (Bytes{0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1}));
}

TEST_F(B3mRawPacket, WriteCommandChangesTheServoAndIsAcknowledged) {
  // The data, then the address, then the number of servos.
  const std::uint8_t request[] = {0x02, 0x28, 0x01};
  EXPECT_TRUE(B3M_TxPacket(port_, 0, kCommandWrite, request, sizeof request, &status_));

  std::uint8_t buffer[16];
  std::int32_t received = -1;
  EXPECT_TRUE(B3M_RxPacket(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Bytes(buffer, buffer + received), (Bytes{0x05, 0x84, 0x00, 0x00, 0x89}));
  EXPECT_EQ(bus_.memory(0, 0x28, 1), Bytes{0x02});
}

TEST_F(B3mRawPacket, ReplyTooLongForTheBufferIsRefusedAndDroppedByTheNextSend) {
  bus_.set_memory(0, 0x2C, {0x10, 0x27});
  const std::uint8_t request[] = {0x2C, 0x02};
  ASSERT_TRUE(B3M_TxPacket(port_, 0, kCommandRead, request, sizeof request, &status_));

  // A 7-byte reply, 6 bytes of room: only the size byte is read.
  std::uint8_t buffer[6];
  std::int32_t received = -1;
  EXPECT_FALSE(B3M_RxPacket(port_, buffer, sizeof buffer, &received, kBudgetMs, &status_));
  EXPECT_EQ(status_, HeaderError);
  EXPECT_EQ(received, 1);

  // The 6 bytes left behind would read as a reply of 131 bytes.
  std::uint8_t destination[2];
  status_ = 0xFFFF;
  EXPECT_TRUE(B3M_ReadWordData(port_, 0, 0x2C, destination, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Bytes(destination, destination + 2), (Bytes{0x10, 0x27}));
}

TEST_F(B3mRawPacket, ReceiveWithNothingComingWaitsOutItsBudget) {
  std::uint8_t buffer[16];
  std::int32_t received = -1;
  bool ok = true;
  const double elapsed = elapsed_ms(
      [&] {
        return B3M_RxPacket(port_, buffer, sizeof buffer, &received, kShortBudgetMs, &status_);
      },
      ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received, 0);
  expect_waited_out(elapsed, kShortBudgetMs);
}

}  // namespace
