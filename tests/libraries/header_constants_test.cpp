// The named values of each library's header are what the library does: the
// flag or command bytes its transactions send, the reply bit it expects, and
// the address and length edges where it starts refusing. A host builds
// packets and buffers from these, so a header that drifts from the library
// misleads it. Each header's values are its own protocol's.
#include <cstdint>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

namespace {

struct LimitsCase {
  servo_sim::Protocol protocol;
  const char* name;
  std::int32_t longest_read;
  // The longest write from address 0, and where every write must end by.
  std::int32_t longest_write;
  std::int32_t write_end;
};
void PrintTo(const LimitsCase& c, std::ostream* os) {
  *os << c.name;
}

const LimitsCase kLimits[] = {
    // RS limits only a write's length: its end is the end of memory.
    {kRs, "Lengths", RS_MAX_READ_LENGTH, RS_MAX_WRITE_LENGTH, 256},
    {kB3m, "LengthAndEnd", B3M_MAX_READ_LENGTH, B3M_MAX_WRITE_END, B3M_MAX_WRITE_END},
};

// The row of the table of libraries agrees with the header on the longest
// read and write and on a write's end, which the cases over the table rely
// on.
using HeaderLimits = OverCases<LimitsCase>;

TEST_P(HeaderLimits, AreTheTableRowsLimits) {
  EXPECT_EQ(linked().longest_read, GetParam().longest_read);
  EXPECT_EQ(linked().longest_write, GetParam().longest_write);
  EXPECT_EQ(linked().write_end, GetParam().write_end);
}

INSTANTIATE_TEST_SUITE_P(Libraries, HeaderLimits, ::testing::ValuesIn(cases_of(kLimits)),
                         LinkedCaseName());

using RsHeaderConstants = OverLibraries;

TEST_P(RsHeaderConstants, FlagsAreTheOnesSent) {
  answer_with(return_packet(1, 0, 0x2A, {0x34, 0x12}));
  std::uint8_t word[2];
  EXPECT_TRUE(linked().read_word(port_, 1, 0x2A, word, 100, &status_));
  answer_with(acknowledgement(1));
  EXPECT_TRUE(linked().write_byte(port_, 1, 0x30, 5, 100, &status_));
  answer_with(acknowledgement(1));
  EXPECT_TRUE(linked().ping(port_, 1, 100, &status_));
  EXPECT_TRUE(linked().write_byte(port_, RS_BROADCAST_ID, 0x30, 5, 100, &status_));
  const std::vector<Bytes> w = writes();
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[0][3], RS_FLAG_REPLY_MEMORY);
  EXPECT_EQ(w[1][3], RS_FLAG_REPLY_STATUS);
  EXPECT_EQ(w[2][3], RS_FLAG_REPLY_STATUS);
  EXPECT_EQ(w[3][2], RS_BROADCAST_ID);
  EXPECT_EQ(w[3][3], RS_FLAG_NO_REPLY);
}

TEST_P(RsHeaderConstants, LengthLimitsAreTheEdges) {
  std::uint8_t buffer[256] = {};
  answer_with(return_packet(1, 0, 0, Bytes(RS_MAX_READ_LENGTH, 0)));
  EXPECT_TRUE(linked().read_block(port_, 1, 0, buffer, RS_MAX_READ_LENGTH, 100, &status_));
  EXPECT_FALSE(linked().read_block(port_, 1, 0, buffer, RS_MAX_READ_LENGTH + 1, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  answer_with(acknowledgement(1));
  EXPECT_TRUE(linked().write_block(port_, 1, 0, buffer, RS_MAX_WRITE_LENGTH, 100, &status_));
  EXPECT_FALSE(linked().write_block(port_, 1, 0, buffer, RS_MAX_WRITE_LENGTH + 1, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  // A synchronised write of one part of 177 bytes fills the longest payload.
  buffer[1] = RS_MAX_PAYLOAD_LENGTH - 3;
  buffer[2] = 1;
  EXPECT_TRUE(linked().write_sync(port_, buffer, RS_MAX_PAYLOAD_LENGTH, &status_));
  buffer[1] = RS_MAX_PAYLOAD_LENGTH - 2;
  EXPECT_FALSE(linked().write_sync(port_, buffer, RS_MAX_PAYLOAD_LENGTH + 1, &status_));
  EXPECT_EQ(status_, LengthError);
}

INSTANTIATE_TEST_SUITE_P(Libraries, RsHeaderConstants, ::testing::ValuesIn(libraries_of(kRs)),
                         HostLibraryName());
// The other protocol's program has no rows for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RsHeaderConstants);

using B3mHeaderConstants = OverLibraries;

TEST_P(B3mHeaderConstants, CommandsAreTheOnesSentAndAnswered) {
  answer_with(reply_packet(B3M_COMMAND_READ, 1, {0x10, 0x27}));
  std::uint8_t word[2];
  EXPECT_TRUE(linked().read_word(port_, 1, 0x2C, word, 100, &status_));
  answer_with(reply_packet(B3M_COMMAND_WRITE, 1));
  EXPECT_TRUE(linked().write_byte(port_, 1, 0x28, 2, 100, &status_));
  answer_with(reply_packet(B3M_COMMAND_READ, 1, {0}));
  EXPECT_TRUE(linked().ping(port_, 1, 100, &status_));
  EXPECT_FALSE(linked().ping(port_, B3M_BROADCAST_ID, 100, &status_));
  EXPECT_EQ(status_, BroadcastRead);
  const std::vector<Bytes> w = writes();
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0][1], B3M_COMMAND_READ);
  EXPECT_EQ(w[1][1], B3M_COMMAND_WRITE);
  EXPECT_EQ(w[2][1], B3M_COMMAND_READ);
  // The reply helper adds 0x80 itself; the header's bit is that one.
  EXPECT_EQ(reply_packet(B3M_COMMAND_READ, 1)[1], B3M_COMMAND_READ | B3M_REPLY_BIT);
}

TEST_P(B3mHeaderConstants, AddressAndLengthLimitsAreTheEdges) {
  std::uint8_t buffer[256] = {};
  // A read takes any address; only its length is limited.
  answer_with(reply_packet(B3M_COMMAND_READ, 1, Bytes(B3M_MAX_READ_LENGTH, 0)));
  EXPECT_TRUE(linked().read_block(port_, 1, 0xF0, buffer, B3M_MAX_READ_LENGTH, 100, &status_));
  EXPECT_FALSE(linked().read_block(port_, 1, 0, buffer, B3M_MAX_READ_LENGTH + 1, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  // A write ends at B3M_MAX_WRITE_END at the latest.
  answer_with(reply_packet(B3M_COMMAND_WRITE, 1));
  EXPECT_TRUE(linked().write_block(port_, 1, B3M_MAX_WRITE_END - 7, buffer, 7, 100, &status_));
  EXPECT_FALSE(linked().write_block(port_, 1, B3M_MAX_WRITE_END - 7, buffer, 8, 100, &status_));
  EXPECT_EQ(status_, LengthError);
  EXPECT_TRUE(linked().write_sync(port_, buffer, B3M_MAX_SYNC_LENGTH, &status_));
  EXPECT_FALSE(linked().write_sync(port_, buffer, B3M_MAX_SYNC_LENGTH + 1, &status_));
  EXPECT_EQ(status_, LengthError);
}

INSTANTIATE_TEST_SUITE_P(Libraries, B3mHeaderConstants, ::testing::ValuesIn(libraries_of(kB3m)),
                         HostLibraryName());
// The other protocol's program has no rows for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(B3mHeaderConstants);

}  // namespace
