// Memory reads: the request, the checks of the reply, and what reaches the
// destination.
#include <cstdint>
#include <string>
#include <vector>

#include "rs_line.h"

using scripted::Call;

namespace {

using Read = RsLine;

TEST_F(Read, WordReadCopiesTheBytesAsTheServoSentThem) {
  answer_with({0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E});
  // One byte more than a word, so that a copy running past two bytes would overwrite the 0xEE.
  std::uint8_t destination[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_TRUE(RS_ReadWordData(port_, 1, 0x2A, destination, 100, &status_));
  EXPECT_EQ(status_, 0);
  // The last byte is the XOR of those from the ID on: 0x01 ^ 0x0F ^ 0x2A ^ 0x02 ^ 0x00 = 0x26.
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26}}));
  EXPECT_EQ(Bytes(destination, destination + 3), (Bytes{0x34, 0x12, 0xEE}));
}

TEST_F(Read, ByteReadAsksForOneByte) {
  answer_with(return_packet(7, 0, 0x30, {0x5A}));
  std::uint8_t destination[2] = {0xEE, 0xEE};
  EXPECT_TRUE(RS_ReadByteData(port_, 7, 0x30, destination, 100, &status_));
  EXPECT_EQ(status_, 0);
  const std::vector<Bytes> w = writes();
  ASSERT_EQ(w.size(), 1u);
  // Leaves out the two header bytes and the checksum, comparing the ID, the flags, the address,
  // the length of 1 and the closing 0.
  EXPECT_EQ(Bytes(w[0].begin() + 2, w[0].end() - 1), (Bytes{7, 0x0F, 0x30, 0x01, 0x00}));
  EXPECT_EQ(Bytes(destination, destination + 2), (Bytes{0x5A, 0xEE}));
}

TEST_F(Read, BlockLengthsFromOneTo180) {
  for (const std::int32_t length : {1, 180}) {
    SCOPED_TRACE(length);
    // The recorded requests would otherwise add up over the loop, and the second pass would find
    // two where it expects one.
    scripted::clear_events();
    Bytes data(static_cast<std::size_t>(length));
    // The values run from 1 to 180 without repeating, so a shifted or misplaced byte shows up in
    // the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    answer_with(return_packet(2, 0, 0x00, data));
    // Room for the longest read and one guard byte, which sits at destination[length] and must
    // survive.
    std::uint8_t destination[181];
    destination[length] = 0xEE;
    status_ = 0xFFFF;
    EXPECT_TRUE(RS_ReadBlockData(port_, 2, 0x00, destination, length, 100, &status_));
    EXPECT_EQ(status_, 0);
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes()[0][5], length);
    EXPECT_EQ(Bytes(destination, destination + length), data);
    EXPECT_EQ(destination[length], 0xEE);
  }
}

TEST_F(Read, AlarmInTheServoFlagsStillSucceeds) {
  answer_with(return_packet(1, 0x80, 0x2A, {0x34, 0x12}));
  std::uint8_t destination[2];
  EXPECT_TRUE(RS_ReadWordData(port_, 1, 0x2A, destination, 100, &status_));
  // The servo's own flags arrive in the low byte of the status. A nonzero status therefore doesn't
  // mean that the read failed; the return value decides that.
  EXPECT_EQ(status_, 0x0080);
}

TEST_F(Read, WholeReplyAfterTheDeadlineSucceedsMarkedLate) {
  // The rest comes within the last millisecond the receive still grants.
  answer_in_two_parts(return_packet(1, 0x01, 0x2A, {0x34, 0x12}), 9.5, 10.3);
  std::uint8_t destination[2] = {};
  EXPECT_TRUE(RS_ReadWordData(port_, 1, 0x2A, destination, 10, &status_));
  // Timeout stands beside a true result here: the data is whole and has been copied, and the flag
  // just says that it came late.
  EXPECT_EQ(status_, Timeout | 0x01);
  EXPECT_EQ(Bytes(destination, destination + 2), (Bytes{0x34, 0x12}));
}

struct ReplyCase {
  const char* name;
  Bytes reply;
  std::uint16_t status;
};

// A word read from servo 1 answered by `reply`: it fails, reporting `status`,
// and leaves the destination alone.
class ReadReply : public RsLine, public ::testing::WithParamInterface<ReplyCase> {};

// The destination is filled beforehand so that even a partial copy would show: nothing may be
// written to it until the reply has passed its checks.
TEST_P(ReadReply, FailsAndLeavesTheDestination) {
  answer_with(GetParam().reply);
  std::uint8_t destination[2] = {0xEE, 0xEE};
  EXPECT_FALSE(RS_ReadWordData(port_, 1, 0x2A, destination, 50, &status_));
  EXPECT_EQ(status_, GetParam().status);
  EXPECT_EQ(Bytes(destination, destination + 2), (Bytes{0xEE, 0xEE}));
}

// The two large cases differ in where they fail. With 248 data bytes the packet is 256 long, is
// received and then fails against the two bytes asked for; 249 make 257, which is refused from the
// header because the buffer can't hold it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadReply,
    ::testing::Values(
        ReplyCase{"OtherId", return_packet(2, 0, 0x2A, {0x34, 0x12}), IdMismatch},
        ReplyCase{"OtherIdKeepsServoFlags", return_packet(2, 0x04, 0x2A, {0x34, 0x12}),
                  IdMismatch | 0x04},
        // The ID is checked first; a wrong length adds nothing more.
        ReplyCase{"OtherIdAndLength", return_packet(2, 0, 0x2A, {1, 2, 3}), IdMismatch},
        ReplyCase{"Length", return_packet(1, 0, 0x2A, {1, 2, 3}), LengthError},
        ReplyCase{"ShortLength", return_packet(1, 0, 0x2A, {1}), LengthError},
        // 248 data bytes just fill the 256-byte reply buffer.
        ReplyCase{"248DataBytes", return_packet(1, 0, 0x2A, Bytes(248, 9)), LengthError},
        ReplyCase{"249DataBytes", return_packet(1, 0, 0x2A, Bytes(249, 9)), HeaderError},
        ReplyCase{"Checksum", Bytes{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x00},
                  ChecksumError},
        ReplyCase{"Nothing", Bytes{}, Timeout}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(Read, FailedSendReadsNothing) {
  std::uint8_t destination[2];
  // A send that fails outright reports PortError, and no read follows, so the call doesn't wait
  // for an answer to a request that never went out.
  scripted::refuse(Call::kWrite);
  EXPECT_FALSE(RS_ReadWordData(port_, 1, 0x2A, destination, 50, &status_));
  EXPECT_EQ(status_, PortError);
  EXPECT_EQ(reads(), 0u);

  scripted::allow(Call::kWrite);
  // Now 6 of the request's 8 bytes are taken. This failure sets no flag, so the false result is
  // the caller's one sign of it.
  scripted::write_short_by(2);
  EXPECT_FALSE(RS_ReadWordData(port_, 1, 0x2A, destination, 50, &status_));
  EXPECT_EQ(status_, 0);
  // The events were not cleared in between, so this count covers both attempts.
  EXPECT_EQ(reads(), 0u);
}

}  // namespace
