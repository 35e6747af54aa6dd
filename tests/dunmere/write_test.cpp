// Writing servo memory: the payload layout, the length limit, the broadcast
// write, and the acknowledgement checks in their order.
#include <climits>

#include "b3m_line.h"

namespace {

using Write = B3mLine;

// The packets are spelled out byte by byte here, so the framing is checked without the packet
// helpers the later tests use.
TEST_F(Write, ByteWriteSendsDataAddressCountAndTakesTheAcknowledgement) {
  answer_with({0x05, 0x84, 0x00, 0x00, 0x89});
  EXPECT_TRUE(B3M_WriteByteData(port_, 0, 0x28, 0x02, 100, &status_));
  EXPECT_EQ(status_, 0);
  // The first byte is the whole packet's size and the last is the low byte of the sum of the
  // others: 0x08 + 0x04 + 0x80 + 0x00 + 0x02 + 0x28 + 0x01 = 0xB7.
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0x08, 0x04, 0x80, 0x00, 0x02, 0x28, 0x01, 0xB7}}));
}

TEST_F(Write, WordWriteSendsTheLowByteFirst) {
  answer_with(reply_packet(0x04, 3));
  EXPECT_TRUE(B3M_WriteWordData(port_, 3, 0x30, 0x1234, 100, &status_));
  // The count after the address stays 1 for two data bytes, so it is not the data length.
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x04, 3, {0x34, 0x12, 0x30, 0x01})});
}

TEST_F(Write, AcknowledgementCarriesTheServoStatus) {
  answer_with(reply_packet(0x04, 3, {}, 0x40));
  // A non-zero servo status is passed on without making the write fail.
  EXPECT_TRUE(B3M_WriteByteData(port_, 3, 0x30, 1, 100, &status_));
  EXPECT_EQ(status_, 0x40);
}

TEST_F(Write, BroadcastWriteReadsNothing) {
  // No answer is scripted, so success and a zero status must come without one.
  EXPECT_TRUE(B3M_WriteByteData(port_, 255, 0x28, 0x02, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes().size(), 1u);
  EXPECT_EQ(reads(), 0u);
}

struct LengthCase {
  std::uint8_t address;
  std::int32_t length;
  bool sent;
};
// The address is widened to int because a stream would print a uint8_t as a character.
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.length << " bytes at " << int{c.address};
}

class WriteLength : public B3mLine, public ::testing::WithParamInterface<LengthCase> {};

// A write may not reach past address 247, counting from its own address.
TEST_P(WriteLength, EndIsLimitedBeforeAnythingIsSent) {
  const LengthCase c = GetParam();
  answer_with(reply_packet(0x04, 1));
  // Larger than the longest accepted write, 247 bytes, but not than INT_MAX, so that length must
  // be refused before the data is touched.
  Bytes data(256, 0x5A);
  const bool ok = B3M_WriteBlockData(port_, 1, c.address, data.data(), c.length, 100, &status_);
  if (!c.sent) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(status_, LengthError);
    EXPECT_TRUE(scripted::events().empty());
    return;
  }
  EXPECT_TRUE(ok);
  // A zero length leaves just the address and the count, and that packet is still sent.
  Bytes payload(data.begin(), data.begin() + c.length);
  payload.push_back(c.address);
  payload.push_back(0x01);
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x04, 1, payload)});
}

// Address plus length may equal 247 but not exceed it: 240 + 7 is sent, 240 + 8 is not, and 248 is
// refused even with no data. With INT_MAX, adding the address in 32 bits would overflow.
INSTANTIATE_TEST_SUITE_P(Edges, WriteLength,
                         ::testing::Values(LengthCase{240, 7, true}, LengthCase{240, 8, false},
                                           LengthCase{0, 247, true}, LengthCase{0, 248, false},
                                           LengthCase{0, 0, true}, LengthCase{247, 0, true},
                                           LengthCase{248, 0, false}, LengthCase{0, -1, false},
                                           LengthCase{255, INT_MAX, false},
                                           LengthCase{10, INT_MIN, false}));

struct AckCase {
  const char* name;
  Bytes reply;
  std::uint16_t expected;
};
void PrintTo(const AckCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteAck : public B3mLine, public ::testing::WithParamInterface<AckCase> {};

// Servo 1 is written. The checks run length, ID, command (the read's order is
// different); only the first that fails is reported.
TEST_P(WriteAck, WrongAcknowledgementFailsWithItsOneFlag) {
  answer_with(GetParam().reply);
  EXPECT_FALSE(B3M_WriteByteData(port_, 1, 0x28, 0x02, 100, &status_));
  EXPECT_EQ(status_, GetParam().expected);
}

// Replies wrong in two ways pin the order of the checks. The last reply is 5 + 6 = 11 bytes, over
// the 10-byte acknowledgement buffer, so the receive rejects its size byte before those checks
// run.
INSTANTIATE_TEST_SUITE_P(
    Checks, WriteAck,
    ::testing::Values(AckCase{"LongerReply", reply_packet(0x04, 1, {0x00}), LengthError},
                      AckCase{"LongerReplyFromOtherId", reply_packet(0x04, 2, {0x00}), LengthError},
                      AckCase{"OtherId", reply_packet(0x04, 2), IdMismatch},
                      AckCase{"OtherIdAndCommand", reply_packet(0x03, 2), IdMismatch},
                      AckCase{"ReadAnswer", reply_packet(0x03, 1), HeaderError},
                      AckCase{"TooLongForTheBuffer", reply_packet(0x04, 1, Bytes(6, 0)),
                              HeaderError}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a broadcast, a write to one servo waits for its acknowledgement, and with none scripted
// the budget runs out.
TEST_F(Write, SilentServoTimesOut) {
  EXPECT_FALSE(B3M_WriteWordData(port_, 1, 0x30, 0x1234, 100, &status_));
  EXPECT_EQ(status_, Timeout);
}

}  // namespace
