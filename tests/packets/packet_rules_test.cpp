// Each protocol's framing and checksum against packets written out byte for
// byte, as the protocols' own examples give them, and against the tests' own
// oracle over every size a packet may have: the tools, the virtual bus and
// the decoder all frame with these rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "b3m_oracle.h"
#include "b3m_packets.h"
#include "rs_oracle.h"
#include "rs_packets.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Verdict = packets::Frame::Verdict;
using FrameRule = packets::Frame (*)(std::span<const std::uint8_t>);
using ChecksumRule = bool (*)(std::span<const std::uint8_t>);

struct Example {
  std::string name;
  FrameRule frame;
  ChecksumRule checksum_ok;
  Bytes bytes;
};

void PrintTo(const Example& e, std::ostream* out) {
  *out << e.name;
}

class WholePacket : public testing::TestWithParam<Example> {};

// Whole, it is one packet of its own size with a good checksum; every shorter
// start of it may still become one; any byte changed breaks its checksum.
TEST_P(WholePacket, FramesWholeAndChecksNoMatterWhichByteChanged) {
  const Example& e = GetParam();
  const packets::Frame whole = e.frame(e.bytes);
  EXPECT_EQ(whole.verdict, Verdict::kPacket);
  EXPECT_EQ(whole.size, e.bytes.size());
  EXPECT_TRUE(e.checksum_ok(e.bytes));
  for (std::size_t n = 0; n < e.bytes.size(); ++n) {
    EXPECT_EQ(e.frame(std::span(e.bytes).first(n)).verdict, Verdict::kIncomplete) << n << " bytes";
  }
  for (std::size_t i = 0; i < e.bytes.size(); ++i) {
    Bytes changed = e.bytes;
    changed[i] ^= 0x10;
    const packets::Frame framed = e.frame(changed);
    // A changed size or header frames otherwise; what still frames alike
    // fails its checksum.
    if (framed.verdict == Verdict::kPacket && framed.size == changed.size()) {
      EXPECT_FALSE(e.checksum_ok(changed)) << "byte " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Examples, WholePacket,
    testing::Values(Example{"rs_command",
                            packets::rs::command_frame,
                            packets::rs::checksum_ok,
                            {0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26}},
                    Example{"rs_return",
                            packets::rs::return_frame,
                            packets::rs::checksum_ok,
                            {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E}},
                    Example{"b3m_command",
                            packets::b3m::command_frame,
                            packets::b3m::checksum_ok,
                            {0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8}},
                    Example{"b3m_reply",
                            packets::b3m::reply_frame,
                            packets::b3m::checksum_ok,
                            {0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1}}),
    [](const testing::TestParamInfo<Example>& info) { return info.param.name; });

struct Header {
  std::string name;
  FrameRule frame;
  Bytes bytes;
  Verdict verdict;
  std::size_t size;
};

void PrintTo(const Header& h, std::ostream* out) {
  *out << h.name;
}

class PacketHeader : public testing::TestWithParam<Header> {};

// What a packet's first bytes tell of it, at the edges of what may be sent.
TEST_P(PacketHeader, TellsWhereThePacketEnds) {
  const Header& h = GetParam();
  const packets::Frame framed = h.frame(h.bytes);
  EXPECT_EQ(framed.verdict, h.verdict);
  EXPECT_EQ(framed.size, h.size);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PacketHeader,
    testing::Values(
        // Payload 180: length 59 by count 3 is 177 data bytes, 185 in all.
        Header{"rs_longest_command",
               packets::rs::command_frame,
               {0xFA, 0xAF, 0x00, 0x00, 0x1E, 59, 3},
               Verdict::kIncomplete,
               185},
        Header{"rs_command_one_past",
               packets::rs::command_frame,
               {0xFA, 0xAF, 0x00, 0x00, 0x1E, 89, 2},
               Verdict::kNone,
               0},
        Header{"rs_return_of_255",
               packets::rs::return_frame,
               {0xFD, 0xDF, 0x07, 0x00, 0x00, 255},
               Verdict::kIncomplete,
               263},
        Header{
            "rs_second_header_byte", packets::rs::command_frame, {0xFA, 0xDF}, Verdict::kNone, 0},
        Header{"rs_return_as_command", packets::rs::command_frame, {0xFD}, Verdict::kNone, 0},
        // A 250-byte payload fills the size byte; a reply never says 255.
        Header{"b3m_longest_command",
               packets::b3m::command_frame,
               {255, 0x04, 0x80},
               Verdict::kIncomplete,
               255},
        Header{"b3m_reply_of_255", packets::b3m::reply_frame, {255, 0x83, 0x00}, Verdict::kNone, 0},
        Header{"b3m_command_of_4", packets::b3m::command_frame, {4, 0x03, 0x80}, Verdict::kNone, 0},
        Header{"b3m_command_without_option",
               packets::b3m::command_frame,
               {7, 0x03, 0x00},
               Verdict::kNone,
               0},
        Header{
            "b3m_command_as_reply", packets::b3m::reply_frame, {7, 0x03, 0x80}, Verdict::kNone, 0}),
    [](const testing::TestParamInfo<Header>& info) { return info.param.name; });

TEST(Replies, AreBuiltAsTheServoSendsThem) {
  const Bytes data{0x34, 0x12};
  EXPECT_EQ(packets::rs::return_packet(1, 0x00, 0x2A, data),
            (Bytes{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E}));
  const Bytes word{0x10, 0x27};
  EXPECT_EQ(
      packets::b3m::reply_packet(packets::b3m::reply_to(packets::b3m::kCommandRead), 0x00, 0, word),
      (Bytes{0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1}));
}

// Data bytes that differ from one place to the next.
Bytes counting(std::size_t n) {
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return data;
}

// One kind of packet: the oracle builds it with `n` data bytes, for every n
// up to `largest`; the shipped rules must frame it whole and check it as the
// oracle does, whichever one byte of it is changed.
struct Kind {
  std::string name;
  Bytes (*build)(std::size_t n);
  std::size_t largest;
  FrameRule frame;
  ChecksumRule checksum_ok;
  ChecksumRule oracle_checksum_ok;
};

void PrintTo(const Kind& k, std::ostream* out) {
  *out << k.name;
}

class OracleAgreement : public testing::TestWithParam<Kind> {};

TEST_P(OracleAgreement, FramesAndChecksEverySizeAsTheOracleDoes) {
  const Kind& k = GetParam();
  for (std::size_t n = 0; n <= k.largest; ++n) {
    SCOPED_TRACE(std::to_string(n) + " data bytes");
    const Bytes packet = k.build(n);
    const packets::Frame whole = k.frame(packet);
    EXPECT_EQ(whole.verdict, Verdict::kPacket);
    EXPECT_EQ(whole.size, packet.size());
    EXPECT_TRUE(k.checksum_ok(packet));
    for (std::size_t i = 0; i < packet.size(); ++i) {
      Bytes changed = packet;
      changed[i] ^= 0x01;
      EXPECT_EQ(k.checksum_ok(changed), k.oracle_checksum_ok(changed)) << "byte " << i;
    }
  }
}

// The longest RS command's payload is 180 bytes: address, length, count 1.
Bytes rs_command(std::size_t n) {
  Bytes payload{0x1E, static_cast<std::uint8_t>(n), 1};
  const Bytes data = counting(n);
  payload.insert(payload.end(), data.begin(), data.end());
  return oracle::rs::command_packet(3, oracle::rs::kFlagAcknowledge, payload);
}
Bytes rs_return(std::size_t n) {
  return oracle::rs::return_packet(3, 0x02, 0x1E, counting(n));
}
// A B3M command's size byte counts the frame too; a reply never says 255.
Bytes b3m_command(std::size_t n) {
  return oracle::b3m::command_packet(oracle::b3m::kWrite, 3, counting(n));
}
Bytes b3m_reply(std::size_t n) {
  return oracle::b3m::reply_packet(oracle::b3m::kRead, 3, counting(n), 0x04);
}

INSTANTIATE_TEST_SUITE_P(
    EverySize, OracleAgreement,
    testing::Values(Kind{"rs_command", rs_command, packets::rs::kMaxPayload - 3,
                         packets::rs::command_frame, packets::rs::checksum_ok,
                         oracle::rs::checksum_ok},
                    Kind{"rs_return", rs_return, 255, packets::rs::return_frame,
                         packets::rs::checksum_ok, oracle::rs::checksum_ok},
                    Kind{"b3m_command", b3m_command, 250, packets::b3m::command_frame,
                         packets::b3m::checksum_ok, oracle::b3m::checksum_ok},
                    Kind{"b3m_reply", b3m_reply, 249, packets::b3m::reply_frame,
                         packets::b3m::checksum_ok, oracle::b3m::checksum_ok}),
    [](const testing::TestParamInfo<Kind>& info) { return info.param.name; });

// The replies the shipped rules build for the virtual bus are the oracle's,
// at every size.
TEST(Replies, AreTheOraclesAtEverySize) {
  for (std::size_t n = 0; n <= 255; ++n) {
    SCOPED_TRACE(std::to_string(n) + " data bytes");
    const Bytes data = counting(n);
    EXPECT_EQ(packets::rs::return_packet(5, 0x40, 0x2A, data),
              oracle::rs::return_packet(5, 0x40, 0x2A, data));
    if (n > 249) continue;
    EXPECT_EQ(packets::b3m::reply_packet(packets::b3m::reply_to(packets::b3m::kCommandWrite), 0x08,
                                         5, data),
              oracle::b3m::reply_packet(oracle::b3m::kWrite, 5, data, 0x08));
  }
}

}  // namespace
