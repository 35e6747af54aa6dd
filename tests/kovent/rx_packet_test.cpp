// Receiving one return packet: the frame checks, what each failure reports
// and how many bytes it leaves counted, and the deadline.
#include <cstdint>
#include <string>
#include <vector>

#include "rs_line.h"

using scripted::Call;

namespace {

using RxPacket = RsLine;

// A 6-byte header whose last byte gives 2 data bytes, then a count of 1, the data and the
// checksum. The checksum is the XOR of the bytes from the ID through the data, which gives 0x0E.
const Bytes kWordReply = {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};

TEST_F(RxPacket, ReceivesTheWholeReplyIntoTheBuffer) {
  scripted::reply(kWordReply, 3);
  std::uint8_t buffer[32] = {};
  std::int32_t received = -1;
  EXPECT_TRUE(RS_RxPacket(port_, buffer, sizeof buffer, &received, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(received, 10);
  EXPECT_EQ(Bytes(buffer, buffer + 10), kWordReply);

  // The header first with the whole budget, then the rest with what is left.
  std::vector<std::uint32_t> requested;
  // The read timeout in force at each read, which shows how the budget is shared out between the
  // two.
  std::vector<std::uint32_t> limits;
  for (const scripted::Event& e : scripted::events_of(Call::kRead)) {
    requested.push_back(e.requested);
    limits.push_back(e.timeouts.read_total_constant);
  }
  // The second size is worked out from the header: 2 data bytes make a packet of 8 + 2 = 10, of
  // which 6 have been read. The reply comes at 3 ms, leaving 100 - 3 = 97 for the rest.
  EXPECT_EQ(requested, (std::vector<std::uint32_t>{6, 4}));
  EXPECT_EQ(limits, (std::vector<std::uint32_t>{100, 97}));
}

// Works on its own copy, so the shared constants stay as they are. The checksum is not recomputed,
// so changing a byte that it covers makes it wrong too.
Bytes with(Bytes packet, std::size_t at, std::uint8_t value) {
  packet[at] = value;
  return packet;
}

// Keeps the first bytes to stand for a reply that breaks off; a size beyond the packet's would pad
// it with zeros instead.
Bytes cut(Bytes packet, std::size_t size) {
  packet.resize(size);
  return packet;
}

// The size is the buffer size told to the library, and received is the count expected back, on
// failure as well as on success.
struct FrameCase {
  const char* name;
  Bytes reply;
  std::int32_t size;
  bool ok;
  std::uint16_t status;
  std::int32_t received;
};

class RxFrame : public RsLine, public ::testing::WithParamInterface<FrameCase> {};

// A row's size must not exceed the 64 bytes really there, since the library is told the row's
// size. The count starts at -1 so that a call which never stores it can't pass.
TEST_P(RxFrame, ReportsAndCounts) {
  const FrameCase& c = GetParam();
  scripted::reply(c.reply, 1);
  std::uint8_t buffer[64] = {};
  std::int32_t received = -1;
  EXPECT_EQ(RS_RxPacket(port_, buffer, c.size, &received, 50, &status_), c.ok);
  EXPECT_EQ(status_, c.status);
  EXPECT_EQ(received, c.received);
  if (c.ok) {
    EXPECT_EQ(Bytes(buffer, buffer + received), c.reply);
  }
}

// 8 + 20 = 28 bytes in all: a buffer of 28 just holds it, and one of 27 is refused.
const Bytes kTwentyDataBytes = return_packet(1, 0, 0x10, Bytes(20, 0x55));

// The received counts tell how far each receive got. Faults visible in the header stop it at 6,
// before the rest is read; a bad checksum is found after all 10; a timeout reports the bytes that
// did arrive. Servo flags are kept in the status once the header is accepted, even when the rest
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, RxFrame,
    ::testing::Values(
        FrameCase{"FirstHeaderByte", with(kWordReply, 0, 0xFA), 32, false, HeaderError, 6},
        FrameCase{"SecondHeaderByte", with(kWordReply, 1, 0xAF), 32, false, HeaderError, 6},
        FrameCase{"BroadcastId", return_packet(0xFF, 0, 0x2A, {0x34, 0x12}), 32, false, HeaderError,
                  6},
        FrameCase{"TwentyDataBytesInto27", kTwentyDataBytes, 27, false, HeaderError, 6},
        FrameCase{"TwentyDataBytesInto28", kTwentyDataBytes, 28, true, 0, 28},
        FrameCase{"NoDataBytesInto8", return_packet(1, 0, 0x2A, {}), 8, true, 0, 8},
        FrameCase{"Checksum", with(kWordReply, 9, 0x0F), 32, false, ChecksumError, 10},
        FrameCase{"ChecksumKeepsServoFlags", with(return_packet(1, 0x02, 0x2A, {1, 2}), 9, 0), 32,
                  false, ChecksumError | 0x02, 10},
        FrameCase{"ServoFlags", return_packet(1, 0x02, 0x2A, {0x34, 0x12}), 32, true, 0x0002, 10},
        FrameCase{"ShortHeader", cut(kWordReply, 4), 32, false, Timeout, 4},
        FrameCase{"ShortRest", cut(kWordReply, 8), 32, false, Timeout, 8},
        FrameCase{"ShortRestKeepsServoFlags", cut(return_packet(1, 0x40, 0x2A, {1, 2}), 9), 32,
                  false, Timeout | 0x40, 9}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

TEST_F(RxPacket, NoReplyTimesOutAfterTheBudget) {
  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_FALSE(RS_RxPacket(port_, buffer, sizeof buffer, &received, 40, &status_));
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received, 0);
  // The scripted clock stands at exactly 40, so the budget was spent once and no second wait
  // followed the missing header.
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 40);
}

TEST_F(RxPacket, WholeReplyAfterTheDeadlineSucceedsMarkedLate) {
  // The header just in time; the rest within the last millisecond the
  // receive still grants, but after the deadline.
  scripted::reply(cut(kWordReply, 6), 19.5);
  // The header leaves half a millisecond of the 20. A wait of a whole millisecond from 19.5 lasts
  // until 20.5, so the bytes at 20.2 are still taken, though past the deadline.
  scripted::reply(Bytes(kWordReply.begin() + 6, kWordReply.end()), 20.2);
  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_TRUE(RS_RxPacket(port_, buffer, sizeof buffer, &received, 20, &status_));
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received, 10);
}

TEST_F(RxPacket, TimeWaitingForThePortIsNotChargedToTheBudget) {
  scripted::reply(kWordReply, 5);
  // Taking the lock moves the clock on by 50 ms, more than the whole budget of 20. A deadline
  // fixed before the lock was held would already have passed, so a status of 0 shows that the
  // budget starts once the port is owned.
  scripted::advance_on_next_lock(50);
  std::uint8_t buffer[32];
  EXPECT_TRUE(RS_RxPacket(port_, buffer, sizeof buffer, nullptr, 20, &status_));
  EXPECT_EQ(status_, 0);
}

}  // namespace
