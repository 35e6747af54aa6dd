// Receiving one reply: the frame checks, what each failure reports and how
// many bytes it leaves counted, and the budget.
#include <cstdint>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "rs_replies.h"

using scripted::Call;

namespace {

const Bytes kRsWordReply = {0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};
const Bytes kB3mWordReply = {0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1};

struct WholeReply {
  servo_sim::Protocol protocol;
  const char* name;
  Bytes reply;
  double after_ms;
  // The reads the receive asks for, and the time limit of each: the header
  // first with the whole budget, then exactly the rest it announced with
  // what is left of the budget.
  std::vector<std::uint32_t> requested;
  std::vector<std::uint32_t> limits;
  // A reply that comes whole only after the deadline: its first
  // `header_size` bytes `header_ms` after the receive starts, the rest
  // `rest_ms` after it.
  Bytes late_reply;
  std::size_t header_size;
  double header_ms;
  double rest_ms;
  std::int32_t late_budget_ms;
  // The servo's own bits in it, which stay beside the late mark.
  std::uint16_t late_status;
};
void PrintTo(const WholeReply& c, std::ostream* os) {
  *os << c.name;
}

const WholeReply kWhole[] = {
    // The header just in time; the rest within the last millisecond the
    // receive still grants, but after the deadline.
    {kRs, "SixByteHeader", kRsWordReply, 3, {6, 4}, {100, 97}, kRsWordReply, 6, 19.5, 20.2, 20, 0},
    // The first byte at the deadline itself, the rest half a millisecond
    // later.
    {kB3m,
     "SizeByte",
     kB3mWordReply,
     5,
     {1, 6},
     {100, 95},
     reply_packet(0x03, 1, {0x10}, 0x24),
     1,
     100,
     100.5,
     100,
     0x24},
};

using RxPacket = OverCases<WholeReply>;

TEST_P(RxPacket, ReceivesTheWholeReplyIntoTheBuffer) {
  const WholeReply& c = GetParam();
  scripted::reply(c.reply, c.after_ms);
  std::uint8_t buffer[32] = {};
  std::int32_t received = -1;
  EXPECT_TRUE(linked().rx_packet(port_, buffer, sizeof buffer, &received, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(received, static_cast<std::int32_t>(c.reply.size()));
  EXPECT_EQ(Bytes(buffer, buffer + c.reply.size()), c.reply);

  std::vector<std::uint32_t> requested;
  std::vector<std::uint32_t> limits;
  for (const scripted::Event& e : scripted::events_of(Call::kRead)) {
    requested.push_back(e.requested);
    limits.push_back(e.timeouts.read_total_constant);
  }
  EXPECT_EQ(requested, c.requested);
  EXPECT_EQ(limits, c.limits);
}

TEST_P(RxPacket, ReceivedCountIsOptional) {
  scripted::reply(GetParam().reply, 1);
  std::uint8_t buffer[32];
  EXPECT_TRUE(linked().rx_packet(port_, buffer, sizeof buffer, nullptr, 100, &status_));
  EXPECT_EQ(status_, 0);
}

TEST_P(RxPacket, WholeReplyAfterTheDeadlineSucceedsMarkedLate) {
  const WholeReply& c = GetParam();
  const auto header = static_cast<std::ptrdiff_t>(c.header_size);
  scripted::reply(Bytes(c.late_reply.begin(), c.late_reply.begin() + header), c.header_ms);
  scripted::reply(Bytes(c.late_reply.begin() + header, c.late_reply.end()), c.rest_ms);
  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_TRUE(
      linked().rx_packet(port_, buffer, sizeof buffer, &received, c.late_budget_ms, &status_));
  EXPECT_EQ(status_, Timeout | c.late_status);
  EXPECT_EQ(received, static_cast<std::int32_t>(c.late_reply.size()));
  EXPECT_EQ(Bytes(buffer, buffer + c.late_reply.size()), c.late_reply);
}

TEST_P(RxPacket, TimeWaitingForThePortIsNotChargedToTheBudget) {
  scripted::reply(GetParam().reply, 5);
  scripted::advance_on_next_lock(50);
  std::uint8_t buffer[32];
  EXPECT_TRUE(linked().rx_packet(port_, buffer, sizeof buffer, nullptr, 20, &status_));
  EXPECT_EQ(status_, 0);
}

TEST_P(RxPacket, NoReplyTimesOutAfterTheBudget) {
  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_FALSE(linked().rx_packet(port_, buffer, sizeof buffer, &received, 40, &status_));
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received, 0);
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 40);
}

// A call refused before it starts leaves the host's count as it was; once
// under way, every path counts from nothing (the tests above).
TEST_P(RxPacket, RefusedCallLeavesTheCountAlone) {
  constexpr std::int32_t kUntouched = 1234;
  std::uint8_t buffer[32];
  std::int32_t received = kUntouched;
  EXPECT_FALSE(linked().rx_packet(nullptr, buffer, sizeof buffer, &received, 50, &status_));
  EXPECT_EQ(status_, NullHandle);
  EXPECT_EQ(received, kUntouched);
  EXPECT_FALSE(linked().rx_packet(port_, nullptr, sizeof buffer, &received, 50, &status_));
  EXPECT_EQ(status_, PortError);
  EXPECT_EQ(received, kUntouched);
  EXPECT_TRUE(scripted::events_of(Call::kRead).empty());
}

TEST_P(RxPacket, SpentBudgetFailsWithoutWaiting) {
  scripted::reply(GetParam().reply);
  std::uint8_t buffer[32];
  std::int32_t received = -1;
  EXPECT_FALSE(linked().rx_packet(port_, buffer, sizeof buffer, &received, 0, &status_));
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received, 0);
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, RxPacket, ::testing::ValuesIn(cases_of(kWhole)),
                         LinkedCaseName());

Bytes with(Bytes packet, std::size_t at, std::uint8_t value) {
  packet[at] = value;
  return packet;
}

Bytes cut(Bytes packet, std::size_t size) {
  packet.resize(size);
  return packet;
}

Bytes with_checksum_off(Bytes packet) {
  packet.back() = static_cast<std::uint8_t>(packet.back() + 1);
  return packet;
}

// Its fields in the order a row reads, not packed.
struct FrameCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  Bytes reply;
  std::int32_t size;
  bool ok;
  std::uint16_t status;
  std::int32_t received;
};
void PrintTo(const FrameCase& c, std::ostream* os) {
  *os << c.name;
}

const Bytes kTwentyDataBytes = return_packet(1, 0, 0x10, Bytes(20, 0x55));

// `reply` received into a buffer of `size` bytes.
const FrameCase kFrames[] = {
    {kRs, "FirstHeaderByte", with(kRsWordReply, 0, 0xFA), 32, false, HeaderError, 6},
    {kRs, "SecondHeaderByte", with(kRsWordReply, 1, 0xAF), 32, false, HeaderError, 6},
    {kRs, "BroadcastId", return_packet(0xFF, 0, 0x2A, {0x34, 0x12}), 32, false, HeaderError, 6},
    {kRs, "TwentyDataBytesInto27", kTwentyDataBytes, 27, false, HeaderError, 6},
    {kRs, "TwentyDataBytesInto28", kTwentyDataBytes, 28, true, 0, 28},
    {kRs, "NoDataBytesInto8", return_packet(1, 0, 0x2A, {}), 8, true, 0, 8},
    {kRs, "Checksum", with(kRsWordReply, 9, 0x0F), 32, false, ChecksumError, 10},
    {kRs, "ChecksumKeepsServoFlags", with(return_packet(1, 0x02, 0x2A, {1, 2}), 9, 0), 32, false,
     ChecksumError | 0x02, 10},
    {kRs, "ServoFlags", return_packet(1, 0x02, 0x2A, {0x34, 0x12}), 32, true, 0x0002, 10},
    {kRs, "ShortHeader", cut(kRsWordReply, 4), 32, false, Timeout, 4},
    {kRs, "ShortRest", cut(kRsWordReply, 8), 32, false, Timeout, 8},
    {kRs, "ShortRestKeepsServoFlags", cut(return_packet(1, 0x40, 0x2A, {1, 2}), 9), 32, false,
     Timeout | 0x40, 9},
    {kB3m, "FillingTheBufferExactly", kB3mWordReply, 7, true, 0, 7},
    {kB3m, "ServoStatus", reply_packet(0x03, 1, {0x10}, 0x04), 256, true, 0x0004, 6},
    {kB3m, "ChecksumKeepsServoStatus", with_checksum_off(reply_packet(0x03, 1, {0x10}, 0x02)), 256,
     false, ChecksumError | 0x02, 6},
    // A reply cut short says nothing reliable, not even its status byte.
    {kB3m, "ShortRestWithoutServoStatus", cut(reply_packet(0x03, 1, {0x10, 0x20}, 0x04), 4), 256,
     false, Timeout, 4},
};

using RxFrame = OverCases<FrameCase>;

TEST_P(RxFrame, ReportsAndCounts) {
  const FrameCase& c = GetParam();
  scripted::reply(c.reply, 1);
  std::uint8_t buffer[256] = {};
  std::int32_t received = -1;
  EXPECT_EQ(linked().rx_packet(port_, buffer, c.size, &received, 50, &status_), c.ok);
  EXPECT_EQ(status_, c.status);
  EXPECT_EQ(received, c.received);
  if (c.ok) {
    EXPECT_EQ(Bytes(buffer, buffer + received), c.reply);
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, RxFrame, ::testing::ValuesIn(cases_of(kFrames)),
                         LinkedCaseName());

struct SizeCase {
  std::uint8_t size_byte;
  std::int32_t buffer_size;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << "size " << int{c.size_byte} << " into " << c.buffer_size;
}

// B3M's first byte is the packet's size. A malformed one is a header error
// after that one byte: the rest is left unread, since it cannot be trusted
// to be a packet at all.
class B3mRxSize : public LibraryLine, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(B3mRxSize, MalformedSizeIsAHeaderErrorAfterOneByte) {
  Bytes reply(255, 0);
  reply[0] = GetParam().size_byte;
  scripted::reply(reply);
  std::uint8_t buffer[256];
  std::int32_t received = -1;
  EXPECT_FALSE(linked().rx_packet(port_, buffer, GetParam().buffer_size, &received, 100, &status_));
  EXPECT_EQ(status_, HeaderError);
  EXPECT_EQ(received, 1);
  EXPECT_EQ(reads(), 1u);
}

const SizeCase kSizes[] = {{0xFF, 256}, {4, 256}, {0, 256}, {8, 7}, {254, 253}};

std::vector<SizeCase> b3m_sizes() {
  if (linked().protocol != kB3m) return {};
  return {std::begin(kSizes), std::end(kSizes)};
}

INSTANTIATE_TEST_SUITE_P(Libraries, B3mRxSize, ::testing::ValuesIn(b3m_sizes()),
                         [](const auto& info) {
                           return "b3m_" + std::to_string(info.param.size_byte) + "_into_" +
                                  std::to_string(info.param.buffer_size);
                         });
// The other protocol's program has no rows for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(B3mRxSize);

}  // namespace
