// Memory reads: the request, the checks of the reply, and what reaches the
// destination.
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

using scripted::Call;

namespace {

// How each protocol frames a read and its reply.
struct ReadFrames {
  servo_sim::Protocol protocol;
  const char* name;
  // Where the cases read.
  std::uint8_t address;
  // A reply that comes whole only after the deadline: its first
  // `header_size` bytes `header_ms` after the request, the rest `rest_ms`
  // after it, for a read of budget `budget_ms`; its servo status.
  std::size_t header_size;
  double header_ms;
  double rest_ms;
  std::int32_t budget_ms;
  std::uint8_t late_status;
  std::function<Bytes(std::uint8_t id, std::uint8_t address, std::uint8_t length)> request;
  std::function<Bytes(std::uint8_t id, std::uint8_t address, const Bytes& data,
                      std::uint8_t servo_status)>
      reply;
};
void PrintTo(const ReadFrames& c, std::ostream* os) {
  *os << c.name;
}

const ReadFrames kFrames[] = {
    // RS's header comes just in time; B3M's first byte at the deadline itself.
    {kRs, "MemoryFlag", 0x2A, 6, 9.5, 10.3, 10, 0x01,
     [](std::uint8_t id, std::uint8_t address, std::uint8_t length) {
       Bytes p = {0xFA, 0xAF, id, 0x0F, address, length, 0x00, 0};
       p.back() = oracle::rs::checksum_of(p);
       return p;
     },
     [](std::uint8_t id, std::uint8_t address, const Bytes& data, std::uint8_t servo_status) {
       return return_packet(id, servo_status, address, data);
     }},
    {kB3m, "ReadCommand", 0x2C, 1, 50, 50.5, 50, 0x08,
     [](std::uint8_t id, std::uint8_t address, std::uint8_t length) {
       return command_packet(0x03, id, {address, length});
     },
     [](std::uint8_t id, std::uint8_t, const Bytes& data, std::uint8_t servo_status) {
       return reply_packet(0x03, id, data, servo_status);
     }},
};

using Read = OverCases<ReadFrames>;

TEST_P(Read, ByteReadAsksForOneByte) {
  const ReadFrames& f = GetParam();
  answer_with(f.reply(7, 0x30, {0x5A}, 0));
  std::uint8_t destination[2] = {0xEE, 0xEE};
  EXPECT_TRUE(linked().read_byte(port_, 7, 0x30, destination, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{f.request(7, 0x30, 1)});
  EXPECT_EQ(Bytes(destination, destination + 2), (Bytes{0x5A, 0xEE}));
}

TEST_P(Read, BlockLengthsFromOneToTheLongest) {
  const ReadFrames& f = GetParam();
  for (const std::int32_t length : {1, linked().longest_read}) {
    SCOPED_TRACE(length);
    scripted::clear_events();
    Bytes data(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);
    answer_with(f.reply(2, 0x00, data, 0));
    std::uint8_t destination[256];
    destination[length] = 0xEE;
    status_ = 0xFFFF;
    EXPECT_TRUE(linked().read_block(port_, 2, 0x00, destination, length, 100, &status_));
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(writes(), std::vector<Bytes>{f.request(2, 0x00, static_cast<std::uint8_t>(length))});
    EXPECT_EQ(Bytes(destination, destination + length), data);
    EXPECT_EQ(destination[length], 0xEE);
  }
}

TEST_P(Read, ServoStatusStillSucceeds) {
  const ReadFrames& f = GetParam();
  answer_with(f.reply(1, f.address, {0x34, 0x12}, 0x80));
  std::uint8_t destination[2];
  EXPECT_TRUE(linked().read_word(port_, 1, f.address, destination, 100, &status_));
  EXPECT_EQ(status_, 0x0080);
}

// The rest of the reply comes within the last millisecond the receive still
// grants, after the deadline: whole, but late.
TEST_P(Read, WholeReplyAfterTheDeadlineSucceedsMarkedLate) {
  const ReadFrames& f = GetParam();
  const Bytes reply = f.reply(1, f.address, {0x34, 0x12}, f.late_status);
  const auto header = static_cast<std::ptrdiff_t>(f.header_size);
  scripted::on_write([reply, header, f](const Bytes&) {
    scripted::reply(Bytes(reply.begin(), reply.begin() + header), f.header_ms);
    scripted::reply(Bytes(reply.begin() + header, reply.end()), f.rest_ms);
  });
  std::uint8_t destination[2] = {};
  EXPECT_TRUE(linked().read_word(port_, 1, f.address, destination, f.budget_ms, &status_));
  EXPECT_EQ(status_, Timeout | f.late_status);
  EXPECT_EQ(Bytes(destination, destination + 2), (Bytes{0x34, 0x12}));
}

TEST_P(Read, LengthsPastTheLongestAndNegativeAreRefusedBeforeSending) {
  const ReadFrames& f = GetParam();
  answer_with(f.reply(1, 0, {}, 0));
  std::uint8_t destination[256];
  for (const std::int32_t length : {linked().longest_read + 1, -1}) {
    SCOPED_TRACE(length);
    status_ = 0xFFFF;
    EXPECT_FALSE(linked().read_block(port_, 1, 0, destination, length, 100, &status_));
    EXPECT_EQ(status_, LengthError);
  }
  EXPECT_TRUE(writes().empty());
}

TEST_P(Read, BroadcastIdIsRefusedBeforeAnythingIsSent) {
  std::uint8_t destination[2];
  EXPECT_FALSE(linked().read_block(port_, 255, 0, destination, 2, 100, &status_));
  EXPECT_EQ(status_, BroadcastRead);
  EXPECT_TRUE(scripted::events().empty());
}

TEST_P(Read, FailedSendReadsNothing) {
  const ReadFrames& f = GetParam();
  std::uint8_t destination[2];
  scripted::refuse(Call::kWrite);
  EXPECT_FALSE(linked().read_word(port_, 1, f.address, destination, 50, &status_));
  EXPECT_EQ(status_, PortError);
  EXPECT_EQ(reads(), 0u);

  scripted::allow(Call::kWrite);
  scripted::write_short_by(2);
  EXPECT_FALSE(linked().read_word(port_, 1, f.address, destination, 50, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(reads(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Read, ::testing::ValuesIn(cases_of(kFrames)), LinkedCaseName());

// A word read, byte for byte as each protocol frames it.
struct WordReadCase {
  servo_sim::Protocol protocol;
  const char* name;
  std::uint8_t id;
  std::uint8_t address;
  Bytes reply;
  Bytes request;
  Bytes data;
};
void PrintTo(const WordReadCase& c, std::ostream* os) {
  *os << c.name;
}

const WordReadCase kWordReads[] = {
    {kRs,
     "Servo1",
     1,
     0x2A,
     {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E},
     {0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26},
     {0x34, 0x12}},
    {kB3m,
     "Servo0",
     0,
     0x2C,
     {0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1},
     {0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8},
     {0x10, 0x27}},
};

using WordRead = OverCases<WordReadCase>;

TEST_P(WordRead, SendsTheRequestAndCopiesTheBytesAsTheServoSentThem) {
  const WordReadCase& c = GetParam();
  answer_with(c.reply);
  std::uint8_t destination[3] = {0xEE, 0xEE, 0xEE};
  EXPECT_TRUE(linked().read_word(port_, c.id, c.address, destination, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{c.request});
  Bytes expected = c.data;
  expected.push_back(0xEE);
  EXPECT_EQ(Bytes(destination, destination + 3), expected);
}

INSTANTIATE_TEST_SUITE_P(Libraries, WordRead, ::testing::ValuesIn(cases_of(kWordReads)),
                         LinkedCaseName());

// Its fields in the order a row reads, not packed.
struct ReplyCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  Bytes reply;
  std::uint16_t status;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

// Servo 1 is asked for 2 bytes and answered by `reply`: the read fails,
// reporting `status`, the first check that fails alone, and leaves the
// destination alone. RS checks the ID, then the length; B3M the ID, the
// length, then the command.
const ReplyCase kReplies[] = {
    {kRs, "OtherId", return_packet(2, 0, 0x2A, {0x34, 0x12}), IdMismatch},
    {kRs, "OtherIdKeepsServoFlags", return_packet(2, 0x04, 0x2A, {0x34, 0x12}), IdMismatch | 0x04},
    // The ID is checked first; a wrong length adds nothing more.
    {kRs, "OtherIdAndLength", return_packet(2, 0, 0x2A, {1, 2, 3}), IdMismatch},
    {kRs, "Length", return_packet(1, 0, 0x2A, {1, 2, 3}), LengthError},
    {kRs, "ShortLength", return_packet(1, 0, 0x2A, {1}), LengthError},
    // 248 data bytes just fill the 256-byte reply buffer.
    {kRs, "248DataBytes", return_packet(1, 0, 0x2A, Bytes(248, 9)), LengthError},
    {kRs, "249DataBytes", return_packet(1, 0, 0x2A, Bytes(249, 9)), HeaderError},
    {kRs, "Checksum", Bytes{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x00},
     ChecksumError},
    {kRs, "Nothing", Bytes{}, Timeout},
    {kB3m, "OtherId", reply_packet(0x03, 2, {0x10, 0x27}), IdMismatch},
    {kB3m, "OtherIdAndLength", reply_packet(0x04, 2, {0x10}), IdMismatch},
    {kB3m, "ShortData", reply_packet(0x03, 1, {0x10}), LengthError},
    {kB3m, "LongDataAndOtherCommand", reply_packet(0x04, 1, {1, 2, 3}), LengthError},
    {kB3m, "WriteAnswer", reply_packet(0x04, 1, {0x10, 0x27}), HeaderError},
    {kB3m, "OtherIdWithServoStatus", reply_packet(0x03, 2, {0x10, 0x27}, 0x01), IdMismatch | 0x01},
    {kB3m, "Nothing", Bytes{}, Timeout},
};

using ReadReply = OverCases<ReplyCase>;

// Both the word read and the block read of two bytes.
TEST_P(ReadReply, FailsAndLeavesTheDestination) {
  answer_with(GetParam().reply);
  for (const bool block : {false, true}) {
    SCOPED_TRACE(block ? "block" : "word");
    std::uint8_t destination[2] = {0xEE, 0xEE};
    status_ = 0xFFFF;
    EXPECT_FALSE(block ? linked().read_block(port_, 1, 0x2A, destination, 2, 50, &status_)
                       : linked().read_word(port_, 1, 0x2A, destination, 50, &status_));
    EXPECT_EQ(status_, GetParam().status);
    EXPECT_EQ(Bytes(destination, destination + 2), (Bytes{0xEE, 0xEE}));
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, ReadReply, ::testing::ValuesIn(cases_of(kReplies)),
                         LinkedCaseName());

// B3M reads may be empty: the reply carries no data, and nothing is copied.
using B3mRead = OverLibraries;

TEST_P(B3mRead, ZeroLengthReadSucceedsOnAnEmptyReplyCopyingNothing) {
  answer_with(reply_packet(0x03, 5, {}));
  std::uint8_t destination[1] = {0xEE};
  EXPECT_TRUE(linked().read_block(port_, 5, 0x10, destination, 0, 100, &status_));
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x03, 5, {0x10, 0x00})});
  EXPECT_EQ(destination[0], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Libraries, B3mRead, ::testing::ValuesIn(libraries_of(kB3m)),
                         HostLibraryName());
// The other protocol's program has no rows for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(B3mRead);

}  // namespace
