// Ping: the request each protocol sends, which answers count, and the wait
// for a servo that is not there.
#include <cstdint>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

namespace {

struct AnsweredCase {
  servo_sim::Protocol protocol;
  const char* name;
  Bytes reply;
  std::uint16_t status;
  // What servo 5's ping puts on the line.
  Bytes request;
};
void PrintTo(const AnsweredCase& c, std::ostream* os) {
  *os << c.name;
}

// RS asks for the acknowledgement; B3M reads one byte of address 0.
const AnsweredCase kAnswered[] = {
    {kRs,
     "Acknowledgement",
     acknowledgement(5),
     0,
     {0xFA, 0xAF, 0x05, 0x09, 0x00, 0x00, 0x01, 0x0D}},
    {kB3m, "OneByteOfAddressZero", reply_packet(0x03, 5, {0x00}, 0x02), 0x02,
     command_packet(0x03, 5, {0x00, 0x01})},
};

using PingAnswered = OverCases<AnsweredCase>;

TEST_P(PingAnswered, SendsTheRequestAndSucceeds) {
  const AnsweredCase& c = GetParam();
  answer_with(c.reply);
  EXPECT_TRUE(linked().ping(port_, 5, 100, &status_));
  EXPECT_EQ(status_, c.status);
  EXPECT_EQ(writes(), std::vector<Bytes>{c.request});
}

INSTANTIATE_TEST_SUITE_P(Libraries, PingAnswered, ::testing::ValuesIn(cases_of(kAnswered)),
                         LinkedCaseName());

// Its fields in the order a row reads, not packed.
struct ReplyCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  Bytes reply;
  bool ok;
  std::uint16_t status;
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.name;
}

// A ping of servo 5 answered by `reply`.
const ReplyCase kReplies[] = {
    {kRs, "ServoFlags", acknowledgement(5, 0x20), true, 0x0020},
    // Not the answer a ping gets, yet nothing that needs a bit.
    {kRs, "TenByteReply", return_packet(5, 0, 0x2A, {1, 2}), false, 0},
    {kRs, "OtherId", acknowledgement(6), false, 0},
    {kRs, "25DataBytes", return_packet(5, 0, 0, Bytes(25, 0)), false, HeaderError},
    {kRs, "Nothing", Bytes{}, false, Timeout},
    {kB3m, "OtherId", reply_packet(0x03, 6, {0x00}), false, IdMismatch},
};

using PingReply = OverCases<ReplyCase>;

TEST_P(PingReply, Reports) {
  answer_with(GetParam().reply);
  EXPECT_EQ(linked().ping(port_, 5, 50, &status_), GetParam().ok);
  EXPECT_EQ(status_, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Libraries, PingReply, ::testing::ValuesIn(cases_of(kReplies)),
                         LinkedCaseName());

using Ping = OverLibraries;

TEST_P(Ping, SilentServoFailsWithTimeoutAtTheBudget) {
  EXPECT_FALSE(linked().ping(port_, 5, 60, &status_));
  EXPECT_EQ(status_, Timeout);
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 60);
}

INSTANTIATE_TEST_SUITE_P(Libraries, Ping, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

// A B3M ping is a read, and a broadcast read is refused.
using B3mPing = OverLibraries;

TEST_P(B3mPing, BroadcastIdIsARefusedRead) {
  EXPECT_FALSE(linked().ping(port_, 255, 100, &status_));
  EXPECT_EQ(status_, BroadcastRead);
  EXPECT_TRUE(writes().empty());
}

INSTANTIATE_TEST_SUITE_P(Libraries, B3mPing, ::testing::ValuesIn(libraries_of(kB3m)),
                         HostLibraryName());
// The other protocol's program has no rows for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(B3mPing);

}  // namespace
