// Requests and replies in turn, as a tap sees them: packets split across
// reads, the time a reply took, echoes, replies cut short by the host's next
// request, and the host's rate changes.
#include <gtest/gtest.h>

#include "decoded.h"

namespace trace_test {
namespace {

// Hand-made packets go into a decoder with made-up times in microseconds, and the tests check the
// events that come out, their order and their times. No clock is involved, so every expected time
// follows from the numbers fed in. finish ends the stream where a test needs what is still held
// back.
const Bytes kRsRead{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26};
const Bytes kRsReturn{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};
// In both B3M packets the first byte is the size, 7, and the last is the low byte of the sum of
// the others: here 07+03+80+00+2C+02 = B8.
const Bytes kB3mRead{0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8};
const Bytes kB3mReply{0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1};

TEST(Conversation, PacketsSplitAcrossReadsKeepTheirFirstAndLastTimes) {
  Decoded d(Protocol::kRs);
  d.host({kRsRead.begin(), kRsRead.begin() + 3}, 100)
      .host({kRsRead.begin() + 3, kRsRead.end()}, 140);
  d.bus({kRsReturn.begin(), kRsReturn.begin() + 6}, 400);
  d.bus({kRsReturn.begin() + 6, kRsReturn.end()}, 450).finish();
  ASSERT_EQ(d.events.size(), 2u);
  EXPECT_EQ(d.events[0].bytes, kRsRead);
  EXPECT_EQ(d.events[0].start_us, 100u);
  EXPECT_EQ(d.events[0].end_us, 140u);
  EXPECT_EQ(d.events[1].bytes, kRsReturn);
  EXPECT_TRUE(d.events[1].checksum_ok);
  EXPECT_EQ(d.events[1].start_us, 400u);
  EXPECT_EQ(d.events[1].end_us, 450u);
  // From the request's last byte to the reply's first.
  ASSERT_TRUE(d.events[1].reply_after_us);
  // 400 - 140; counting from the request's first byte would give 300.
  EXPECT_EQ(*d.events[1].reply_after_us, 260u);
}

TEST(Conversation, AnEchoIsShownAsTheHostsPacketAndDoesNotCountAsTheReply) {
  Decoded d(Protocol::kB3m);
  d.host(kB3mRead, 10).bus(concat({kB3mRead, kB3mReply}), 90).finish();
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(d.events[1].kind, PacketKind::kB3mCommand);
  EXPECT_EQ(d.events[1].direction, Direction::kFromBus);
  EXPECT_TRUE(d.events[1].echo);
  EXPECT_FALSE(d.events[1].reply_after_us);
  EXPECT_EQ(d.events[2].kind, PacketKind::kB3mReply);
  EXPECT_FALSE(d.events[2].echo);
  ASSERT_TRUE(d.events[2].reply_after_us);
  // Echo and reply arrive in one read at 90, and the time still runs from the host's own request
  // at 10.
  EXPECT_EQ(*d.events[2].reply_after_us, 80u);
}

TEST(Conversation, TheHostsNextRequestEndsAReplyCutShort) {
  Decoded d(Protocol::kRs);
  d.host(kRsRead, 0).bus({kRsReturn.begin(), kRsReturn.begin() + 6}, 10);
  // Nothing comes out for the cut reply until the host speaks again.
  ASSERT_EQ(d.events.size(), 1u);
  d.host(kRsRead, 100000);
  // One call brings out two events, the cut reply first and then the new request.
  ASSERT_EQ(d.events.size(), 3u);
  const Event& cut = d.events[1];
  EXPECT_EQ(cut.type, Event::Type::kPacket);
  EXPECT_FALSE(cut.complete);
  // Eight bytes of framing and the length of 2, which was the last byte to arrive.
  EXPECT_EQ(cut.expected_size, 10u);
  EXPECT_EQ(cut.bytes.size(), 6u);
  EXPECT_EQ(d.events[2].bytes, kRsRead);
}

TEST(Conversation, NoiseAroundARunComesOutAsOneRunPerSide) {
  Decoded d(Protocol::kRs);
  d.bus({0x11, 0x22}, 0).bus({0x33}, 5).bus({0x44, 0x55, 0x66, 0x77}, 9);
  d.host(kRsRead, 20).finish();
  ASSERT_EQ(d.events.size(), 2u);
  EXPECT_EQ(d.events[0].type, Event::Type::kOutside);
  // 2 + 1 + 4 bytes from three reads, timed from the first read to the last.
  EXPECT_EQ(d.events[0].bytes.size(), 7u);
  EXPECT_EQ(d.events[0].start_us, 0u);
  EXPECT_EQ(d.events[0].end_us, 9u);
}

TEST(Conversation, ARateChangeComesBetweenThePacketsBeforeAndAfterIt) {
  Decoded d(Protocol::kRs);
  d.host(kRsRead, 1);
  d.decoder.rate(1000000, 2);
  d.host(kRsRead, 3).finish();
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(d.events[1].type, Event::Type::kRate);
  EXPECT_EQ(d.events[1].baud, 1000000u);
}

TEST(Conversation, AReplyWithoutARequestHasNoReplyTime) {
  Decoded d(Protocol::kRs);
  d.bus(kRsReturn, 5).finish();
  ASSERT_EQ(d.events.size(), 1u);
  // The time is absent, not 0, which would read as an instant reply.
  EXPECT_FALSE(d.events[0].reply_after_us);
}

}  // namespace
}  // namespace trace_test
