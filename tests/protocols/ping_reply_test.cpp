// The checks each protocol's description makes of a well-formed reply to its
// ping, as its library's ping makes them: the bus tool's scan tells a servo
// that answered as another, or with the wrong reply, from one that did not
// answer, by these. Replies are written out byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "protocol_list.h"

namespace {

using protocols::Protocol;
using protocols::ReplyMismatch;

struct Case {
  std::string name;
  Protocol protocol;
  std::uint8_t id;  // the ID pinged
  std::vector<std::uint8_t> reply;
  ReplyMismatch mismatch;
  std::uint8_t reply_id;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// An RS acknowledgement: FD DF, ID, flags, address 42, length 18, count 1,
// 18 data bytes, checksum (not checked here: the receive did).
std::vector<std::uint8_t> rs_ack(std::uint8_t id, std::size_t data_length) {
  std::vector<std::uint8_t> reply = {0xFD, 0xDF, id, 0x00, 42, 18, 1};
  reply.resize(reply.size() + data_length);
  reply.push_back(0);
  return reply;
}

const Case kCases[] = {
    {"rs_answer", Protocol::kRs, 5, rs_ack(5, 18), ReplyMismatch::kNone, 5},
    {"rs_other_id", Protocol::kRs, 5, rs_ack(6, 18), ReplyMismatch::kOtherId, 6},
    {"rs_short", Protocol::kRs, 5, rs_ack(5, 17), ReplyMismatch::kWrongLength, 5},
    // The ID is checked before the length.
    {"rs_other_id_and_short", Protocol::kRs, 5, rs_ack(7, 2), ReplyMismatch::kOtherId, 7},
    // size 6, read reply 0x83, status, ID, the byte, checksum.
    {"b3m_answer", Protocol::kB3m, 5, {0x06, 0x83, 0x00, 5, 0x2A, 0}, ReplyMismatch::kNone, 5},
    {"b3m_other_id", Protocol::kB3m, 5, {0x06, 0x83, 0x00, 9, 0x2A, 0}, ReplyMismatch::kOtherId, 9},
    {"b3m_long",
     Protocol::kB3m,
     5,
     {0x07, 0x83, 0x00, 5, 0x2A, 0x00, 0},
     ReplyMismatch::kWrongLength,
     5},
    {"b3m_write_reply",
     Protocol::kB3m,
     5,
     {0x06, 0x84, 0x00, 5, 0x2A, 0},
     ReplyMismatch::kWrongCommand,
     5},
    // The length is checked before the command.
    {"b3m_long_write_reply",
     Protocol::kB3m,
     5,
     {0x05, 0x84, 0x00, 5, 0},
     ReplyMismatch::kWrongLength,
     5},
};

class PingReply : public testing::TestWithParam<Case> {};

TEST_P(PingReply, IsCheckedInTheLibrarysOrder) {
  const Case& c = GetParam();
  const auto check =
      protocols::check_ping_reply(c.reply, c.id, protocols::description(c.protocol).ping_reply);
  EXPECT_EQ(check.mismatch, c.mismatch);
  EXPECT_EQ(check.reply_id, c.reply_id);
}

INSTANTIATE_TEST_SUITE_P(Cases, PingReply, testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
