// Reading servo memory: the request, the reply checks in their order, and
// what reaches the destination.
#include "b3m_line.h"

namespace {

// The destination starts as zeros, so a byte written past the requested data shows up, provided it
// is not zero itself.
class Read : public B3mLine {
 protected:
  std::uint8_t dst_[256] = {};
};

// Both checksums are the low byte of the sum of the bytes before them: 0x07 + 0x03 + 0x80 + 0x00 +
// 0x2C + 0x02 = 0xB8 for the request. The data bytes must land in wire order, 0x10 then 0x27, with
// the third byte untouched.
TEST_F(Read, WordReadSendsTheRequestAndCopiesTheDataAsSent) {
  answer_with({0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1});
  EXPECT_TRUE(B3M_ReadWordData(port_, 0, 0x2C, dst_, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8}}));
  EXPECT_EQ(Bytes(dst_, dst_ + 3), (Bytes{0x10, 0x27, 0x00}));
}

TEST_F(Read, ByteReadAsksForOneByte) {
  answer_with(reply_packet(0x03, 4, {0x5A}));
  EXPECT_TRUE(B3M_ReadByteData(port_, 4, 0x30, dst_, 100, &status_));
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x03, 4, {0x30, 0x01})});
  EXPECT_EQ(Bytes(dst_, dst_ + 2), (Bytes{0x5A, 0x00}));
}

TEST_F(Read, ZeroLengthReadSucceedsOnAnEmptyReplyCopyingNothing) {
  answer_with(reply_packet(0x03, 5, {}));
  // A nonzero marker, because a stray zero could not be told from the initial contents.
  dst_[0] = 0xEE;
  EXPECT_TRUE(B3M_ReadBlockData(port_, 5, 0x10, dst_, 0, 100, &status_));
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x03, 5, {0x10, 0x00})});
  EXPECT_EQ(dst_[0], 0xEE);
}

TEST_F(Read, LongestReadIsSentAndCopiedWhole) {
  Bytes data(247);
  // The values run from 1 to 247 without a repeat or a zero, so a shifted, cut or doubled copy
  // cannot compare equal.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
  answer_with(reply_packet(0x03, 2, data));
  EXPECT_TRUE(B3M_ReadBlockData(port_, 2, 0x00, dst_, 247, 100, &status_));
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x03, 2, {0x00, 247})});
  EXPECT_EQ(Bytes(dst_, dst_ + 247), data);
  EXPECT_EQ(dst_[247], 0);
}

// The first byte arrives right at the 50 ms deadline and the rest at 50.5 ms. The reply is whole,
// so the read succeeds and copies the data; Timeout only marks it late, beside the servo's own
// 0x08.
TEST_F(Read, ServoStatusAndLateMarkAccompanySuccess) {
  const Bytes reply = reply_packet(0x03, 1, {0x34, 0x12}, 0x08);
  scripted::on_write([reply](const Bytes&) {
    scripted::reply(Bytes(reply.begin(), reply.begin() + 1), 50);
    scripted::reply(Bytes(reply.begin() + 1, reply.end()), 50.5);
  });
  EXPECT_TRUE(B3M_ReadWordData(port_, 1, 0x2C, dst_, 50, &status_));
  EXPECT_EQ(status_, Timeout | 0x08);
  EXPECT_EQ(Bytes(dst_, dst_ + 2), (Bytes{0x34, 0x12}));
}

struct ReplyCase {
  const char* name;
  Bytes reply;
  std::uint16_t expected;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

// Derives from Read to share its destination buffer while taking a reply as parameter.
class ReadReply : public Read, public ::testing::WithParamInterface<ReplyCase> {};

// Servo 1 is asked for 2 bytes. The checks run ID, length, command; only the
// first that fails is reported, and the destination is left alone.
TEST_P(ReadReply, WrongReplyFailsWithItsOneFlag) {
  answer_with(GetParam().reply);
  dst_[0] = 0xEE;
  EXPECT_FALSE(B3M_ReadBlockData(port_, 1, 0x2C, dst_, 2, 100, &status_));
  EXPECT_EQ(status_, GetParam().expected);
  EXPECT_EQ(dst_[0], 0xEE);
}

// Several replies are wrong in more than one way to fix the order. OtherIdAndLength also carries
// the write command, yet gives IdMismatch alone; LongDataAndOtherCommand has three bytes instead
// of two and gives LengthError. The last case shows that the servo's status byte stays beside the
// library's flag.
INSTANTIATE_TEST_SUITE_P(
    Checks, ReadReply,
    ::testing::Values(ReplyCase{"OtherId", reply_packet(0x03, 2, {0x10, 0x27}), IdMismatch},
                      ReplyCase{"OtherIdAndLength", reply_packet(0x04, 2, {0x10}), IdMismatch},
                      ReplyCase{"ShortData", reply_packet(0x03, 1, {0x10}), LengthError},
                      ReplyCase{"LongDataAndOtherCommand", reply_packet(0x04, 1, {1, 2, 3}),
                                LengthError},
                      ReplyCase{"WriteAnswer", reply_packet(0x04, 1, {0x10, 0x27}), HeaderError},
                      ReplyCase{"OtherIdWithServoStatus", reply_packet(0x03, 2, {0x10, 0x27}, 0x01),
                                IdMismatch | 0x01}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Read, LengthEdges) {
  answer_with(reply_packet(0x03, 1, {}));
  EXPECT_FALSE(B3M_ReadBlockData(port_, 1, 0, dst_, 248, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  // Overwrites the LengthError left by the first call, so the second must store its own and clear
  // every other bit.
  status_ = 0xFFFF;
  EXPECT_FALSE(B3M_ReadBlockData(port_, 1, 0, dst_, -1, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  EXPECT_TRUE(writes().empty());
}

TEST_F(Read, BroadcastIdIsRefusedBeforeAnythingIsSent) {
  EXPECT_FALSE(B3M_ReadBlockData(port_, 255, 0, dst_, 2, 100, &status_));
  EXPECT_EQ(status_, BroadcastRead);
  EXPECT_TRUE(scripted::events().empty());
}

// With no request on the line there is no reply to wait for, so PortError must not turn into a
// Timeout.
TEST_F(Read, FailedSendEndsTheReadWithoutReceiving) {
  scripted::refuse(scripted::Call::kWrite);
  EXPECT_FALSE(B3M_ReadWordData(port_, 1, 0x2C, dst_, 100, &status_));
  EXPECT_EQ(status_, PortError);
  EXPECT_EQ(reads(), 0u);
}

TEST_F(Read, SilentServoTimesOut) {
  EXPECT_FALSE(B3M_ReadWordData(port_, 1, 0x2C, dst_, 100, &status_));
  EXPECT_EQ(status_, Timeout);
}

}  // namespace
