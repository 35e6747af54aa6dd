// Single packets of both protocols, good and bad, each fed whole and then
// one byte at a time: what the decoder makes of each. The packets are written
// out here, or built by the tests' own oracle where they are long, on purpose:
// not with the decoder's packet rules (protocols).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "b3m_oracle.h"
#include "decoded.h"
#include "rs_oracle.h"

namespace trace_test {
namespace {

struct Piece {
  Event::Type type;
  std::size_t size;
  PacketKind kind = PacketKind::kRsCommand;
  bool complete = true;
  bool checksum_ok = true;
};

struct Case {
  std::string name;
  Protocol protocol;
  Direction direction;
  Bytes bytes;
  std::vector<Piece> pieces;
};

// Test names carry the case's name only, not its bytes with their addresses,
// which would differ from one build to the next.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

constexpr auto kPacket = Event::Type::kPacket;
constexpr auto kOutside = Event::Type::kOutside;

Bytes counting(std::size_t n, int step) {
  Bytes data(n);
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * step);
  return data;
}

Bytes rs_longest_command() {
  // Payload of 180 bytes: address, length 59, count 3, 177 data bytes.
  Bytes payload{0x1E, 59, 3};
  const Bytes data = counting(177, 1);
  payload.insert(payload.end(), data.begin(), data.end());
  return oracle::rs::command_packet(0x00, 0x00, payload);
}

Bytes rs_longest_return() {
  return oracle::rs::return_packet(0x07, 0x00, 0x00, counting(255, 3));
}

Bytes b3m_longest_reply() {
  return oracle::b3m::reply_packet(oracle::b3m::kRead, 0x05, counting(249, 1));
}

const Case kCases[] = {
    {"rs_word_read",
     Protocol::kRs,
     Direction::kFromHost,
     {0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26},
     {{kPacket, 8, PacketKind::kRsCommand}}},
    {"rs_word_read_bad_checksum",
     Protocol::kRs,
     Direction::kFromHost,
     {0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x27},
     {{kPacket, 8, PacketKind::kRsCommand, true, false}}},
    {"rs_return",
     Protocol::kRs,
     Direction::kFromBus,
     {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E},
     {{kPacket, 10, PacketKind::kRsReturn}}},
    {"rs_return_bad_checksum",
     Protocol::kRs,
     Direction::kFromBus,
     {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0xF1},
     {{kPacket, 10, PacketKind::kRsReturn, true, false}}},
    {"rs_shortest_return",
     Protocol::kRs,
     Direction::kFromBus,
     {0xFD, 0xDF, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00},
     {{kPacket, 8, PacketKind::kRsReturn}}},
    {"rs_longest_command",
     Protocol::kRs,
     Direction::kFromHost,
     rs_longest_command(),
     {{kPacket, 185, PacketKind::kRsCommand}}},
    {"rs_longest_return",
     Protocol::kRs,
     Direction::kFromBus,
     rs_longest_return(),
     {{kPacket, 263, PacketKind::kRsReturn}}},
    // Length times count beyond any command: the header is no packet's.
    {"rs_command_too_long",
     Protocol::kRs,
     Direction::kFromHost,
     {0xFA, 0xAF, 0x01, 0x00, 0x00, 0x20, 0x08, 0x00},
     {{kOutside, 8}}},
    {"rs_noise_then_return",
     Protocol::kRs,
     Direction::kFromBus,
     {0xFF, 0xFF, 0xFF, 0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E},
     {{kOutside, 3}, {kPacket, 10, PacketKind::kRsReturn}}},
    {"rs_return_cut_short",
     Protocol::kRs,
     Direction::kFromBus,
     {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02},
     {{kPacket, 6, PacketKind::kRsReturn, false, false}}},
    {"rs_lone_header_byte", Protocol::kRs, Direction::kFromBus, {0x00, 0xFD}, {{kOutside, 2}}},
    {"b3m_read",
     Protocol::kB3m,
     Direction::kFromHost,
     {0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8},
     {{kPacket, 7, PacketKind::kB3mCommand}}},
    {"b3m_read_bad_checksum",
     Protocol::kB3m,
     Direction::kFromHost,
     {0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB9},
     {{kPacket, 7, PacketKind::kB3mCommand, true, false}}},
    {"b3m_reply",
     Protocol::kB3m,
     Direction::kFromBus,
     {0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1},
     {{kPacket, 7, PacketKind::kB3mReply}}},
    {"b3m_shortest_reply",
     Protocol::kB3m,
     Direction::kFromBus,
     {0x05, 0x84, 0x00, 0x00, 0x89},
     {{kPacket, 5, PacketKind::kB3mReply}}},
    {"b3m_longest_reply",
     Protocol::kB3m,
     Direction::kFromBus,
     b3m_longest_reply(),
     {{kPacket, 254, PacketKind::kB3mReply}}},
    // A size byte of 0 (or any below 5, or 255) begins no packet; the packet
    // after it is found.
    {"b3m_size_zero",
     Protocol::kB3m,
     Direction::kFromBus,
     {0x00, 0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1},
     {{kOutside, 1}, {kPacket, 7, PacketKind::kB3mReply}}},
    {"b3m_size_255_noise",
     Protocol::kB3m,
     Direction::kFromBus,
     {0xFF, 0xFF, 0x05, 0x84, 0x00, 0x00, 0x89},
     {{kOutside, 2}, {kPacket, 5, PacketKind::kB3mReply}}},
    // A command without the option byte is no command.
    {"b3m_command_without_option",
     Protocol::kB3m,
     Direction::kFromHost,
     {0x05, 0x03, 0x00, 0x00, 0x08},
     {{kOutside, 5}}},
    {"b3m_reply_cut_short",
     Protocol::kB3m,
     Direction::kFromBus,
     {0x07, 0x83, 0x00, 0x00},
     {{kPacket, 4, PacketKind::kB3mReply, false, false}}},
};

void expect_pieces(const Case& c, const std::vector<Event>& events) {
  ASSERT_EQ(events.size(), c.pieces.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("piece " + std::to_string(i));
    const Event& e = events[i];
    const Piece& p = c.pieces[i];
    EXPECT_EQ(e.type, p.type);
    EXPECT_EQ(e.direction, c.direction);
    ASSERT_EQ(e.bytes.size(), p.size);
    EXPECT_TRUE(std::equal(e.bytes.begin(), e.bytes.end(), c.bytes.begin() + offset));
    offset += p.size;
    if (p.type != kPacket) continue;
    EXPECT_EQ(e.kind, p.kind);
    EXPECT_EQ(e.complete, p.complete);
    EXPECT_EQ(e.checksum_ok, p.checksum_ok);
  }
  EXPECT_EQ(offset, c.bytes.size());
}

class PacketTable : public ::testing::TestWithParam<Case> {};

TEST_P(PacketTable, Whole) {
  const Case& c = GetParam();
  Decoded d(c.protocol);
  d.decoder.feed(c.direction, c.bytes, 5);
  d.finish();
  expect_pieces(c, d.events);
}

TEST_P(PacketTable, OneByteAtATime) {
  const Case& c = GetParam();
  Decoded d(c.protocol);
  for (std::size_t i = 0; i < c.bytes.size(); ++i) {
    d.decoder.feed(c.direction, std::span(c.bytes).subspan(i, 1), i);
  }
  d.finish();
  expect_pieces(c, d.events);
}

INSTANTIATE_TEST_SUITE_P(Decoder, PacketTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace trace_test
