// Receiving one reply: the size byte, the rest within the budget, the status
// byte and the checksum.
#include "b3m_line.h"

namespace {

using scripted::Call;

class RxPacket : public B3mLine {
 protected:
  bool receive(std::int32_t size = 256, std::int32_t budget_ms = 100) {
    return B3M_RxPacket(port_, buffer_, size, &received_, budget_ms, &status_);
  }
  Bytes got() const { return Bytes(buffer_, buffer_ + received_); }

  std::uint8_t buffer_[256] = {};
  std::int32_t received_ = -1;
};

TEST_F(RxPacket, ReadsAWholeReply) {
  const Bytes reply = {0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1};
  scripted::reply(reply, 5);
  EXPECT_TRUE(receive());
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(received_, 7);
  EXPECT_EQ(got(), reply);
  // The size byte first, then exactly the rest it announced.
  std::vector<std::uint32_t> asked;
  for (const scripted::Event& e : scripted::events_of(Call::kRead)) asked.push_back(e.requested);
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{1, 6}));
}

TEST_F(RxPacket, ReceivedCountIsOptional) {
  scripted::reply(reply_packet(0x03, 1, {0x10}));
  EXPECT_TRUE(B3M_RxPacket(port_, buffer_, sizeof buffer_, nullptr, 100, &status_));
}

struct SizeCase {
  std::uint8_t size_byte;
  std::int32_t buffer_size;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << "size " << int{c.size_byte} << " into " << c.buffer_size;
}

class RxPacketSize : public RxPacket, public ::testing::WithParamInterface<SizeCase> {};

// The rest is left unread: it cannot be trusted to be a packet at all.
TEST_P(RxPacketSize, MalformedSizeIsAHeaderErrorAfterOneByte) {
  Bytes reply(255, 0);
  reply[0] = GetParam().size_byte;
  scripted::reply(reply);
  EXPECT_FALSE(receive(GetParam().buffer_size));
  EXPECT_EQ(status_, HeaderError);
  EXPECT_EQ(received_, 1);
  EXPECT_EQ(reads(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RxPacketSize,
                         ::testing::Values(SizeCase{0xFF, 256}, SizeCase{4, 256}, SizeCase{0, 256},
                                           SizeCase{8, 7}, SizeCase{254, 253}));

TEST_F(RxPacket, ReplyFillingTheBufferExactlyIsRead) {
  scripted::reply({0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1});
  EXPECT_TRUE(receive(7));
  EXPECT_EQ(received_, 7);
}

TEST_F(RxPacket, ServoStatusByteStandsInTheLowBits) {
  scripted::reply(reply_packet(0x03, 1, {0x10}, 0x04));
  EXPECT_TRUE(receive());
  EXPECT_EQ(status_, 0x0004);
}

// The first byte comes at the deadline itself, the rest half a millisecond
// later: whole, but late.
TEST_F(RxPacket, LateWholeReplySucceedsWithTimeoutBesideTheServoStatus) {
  const Bytes reply = reply_packet(0x03, 1, {0x10}, 0x24);
  scripted::reply(Bytes(reply.begin(), reply.begin() + 1), 100);
  scripted::reply(Bytes(reply.begin() + 1, reply.end()), 100.5);
  EXPECT_TRUE(receive());
  EXPECT_EQ(status_, Timeout | 0x24);
  EXPECT_EQ(got(), reply);
}

TEST_F(RxPacket, ChecksumMismatchFailsWithTheServoStatusKept) {
  Bytes reply = reply_packet(0x03, 1, {0x10}, 0x02);
  reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
  scripted::reply(reply);
  EXPECT_FALSE(receive());
  EXPECT_EQ(status_, ChecksumError | 0x02);
  EXPECT_EQ(received_, 6);
}

TEST_F(RxPacket, SilentLineTimesOutAfterTheBudget) {
  EXPECT_FALSE(receive(256, 80));
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received_, 0);
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 80);
}

// A reply cut short says nothing reliable, not even its status byte.
TEST_F(RxPacket, ShortRestTimesOutWithoutTheStatusByte) {
  const Bytes reply = reply_packet(0x03, 1, {0x10, 0x20}, 0x04);
  scripted::reply(Bytes(reply.begin(), reply.begin() + 4), 5);
  EXPECT_FALSE(receive());
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received_, 4);
}

TEST_F(RxPacket, SpentBudgetFailsWithoutWaiting) {
  scripted::reply(reply_packet(0x03, 1, {0x10}));
  EXPECT_FALSE(receive(256, 0));
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received_, 0);
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 0);
}

}  // namespace
