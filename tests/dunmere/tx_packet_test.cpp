// Sending one command packet: framing, the purge before it, and the status
// word a raw send leaves alone.
#include "b3m_line.h"

using scripted::Call;

namespace {

using TxPacket = B3mLine;

// Two payload bytes and five of framing give the size byte 0x07; the last byte is the sum of the
// six before it, 0xB8.
TEST_F(TxPacket, FramesWithSizeOptionAndAdditiveChecksum) {
  const Bytes payload = {0x2C, 0x02};
  EXPECT_TRUE(B3M_TxPacket(port_, 0, 0x03, payload.data(), 2, &status_));
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8}}));
}

TEST_F(TxPacket, ClearsErrorsThenPurgesOnlyInputBeforeWriting) {
  const Bytes payload = {0x2C, 0x02};
  ASSERT_TRUE(B3M_TxPacket(port_, 0, 0x03, payload.data(), 2, &status_));
  std::vector<Call> calls;
  for (const scripted::Event& e : scripted::events()) {
    // Keeps only the calls whose order matters, so other port calls in the log do not disturb the
    // comparison.
    if (e.call == Call::kClearError || e.call == Call::kPurge || e.call == Call::kWrite) {
      calls.push_back(e.call);
    }
  }
  EXPECT_EQ(calls, (std::vector<Call>{Call::kClearError, Call::kPurge, Call::kWrite}));
  // A single purge with the input flag alone: output still queued from an earlier packet must not
  // be thrown away.
  EXPECT_EQ(purges(), (std::vector<std::uint32_t>{0x0008}));
}

// A word left from an earlier call survives a successful send, so callers must go by the return
// value.
TEST_F(TxPacket, SuccessLeavesTheCallersWordAsItWas) {
  status_ = 0x1234;
  const Bytes payload = {0x2C, 0x02};
  EXPECT_TRUE(B3M_TxPacket(port_, 0, 0x03, payload.data(), 2, &status_));
  EXPECT_EQ(status_, 0x1234);
}

// The waiting reply is well formed, and B3M_RxPacket takes no ID to compare, so only the purge
// before the send keeps it from being accepted.
TEST_F(TxPacket, InputWaitingBeforeTheSendIsNotReadAsTheReply) {
  scripted::reply(reply_packet(0x03, 9, {0xAA}));
  const Bytes payload = {0x00, 0x01};
  ASSERT_TRUE(B3M_TxPacket(port_, 1, 0x03, payload.data(), 2, &status_));
  std::uint8_t buffer[16];
  EXPECT_FALSE(B3M_RxPacket(port_, buffer, sizeof buffer, nullptr, 50, &status_));
  EXPECT_EQ(status_, Timeout);
}

struct LengthCase {
  std::int32_t length;
  bool sent;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << "length " << c.length;
}

class TxPacketLength : public B3mLine, public ::testing::WithParamInterface<LengthCase> {};

// 250 is the longest payload whose packet the size byte can describe (255);
// one more would wrap the size byte to 0.
TEST_P(TxPacketLength, AcceptsWhatTheSizeByteCanDescribe) {
  const LengthCase c = GetParam();
  Bytes payload(300);
  // Multiplying by 7 gives no repeat within 256 bytes, so a shifted or cut payload shows.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  const bool ok = B3M_TxPacket(port_, 3, 0x04, payload.data(), c.length, &status_);
  if (!c.sent) {
    EXPECT_FALSE(ok);
    EXPECT_EQ(status_, LengthError);
    EXPECT_TRUE(scripted::events().empty());
    return;
  }
  EXPECT_TRUE(ok);
  const Bytes expected = command_packet(
      0x04, 3, Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(c.length)));
  // An assertion that stops the test, because the next line indexes the first write.
  ASSERT_EQ(writes(), std::vector<Bytes>{expected});
  EXPECT_EQ(writes()[0][0], c.length + 5);
}

// Both sides of each limit, and the largest 32-bit length, where adding the five framing bytes
// before checking would overflow.
INSTANTIATE_TEST_SUITE_P(Edges, TxPacketLength,
                         ::testing::Values(LengthCase{0, true}, LengthCase{1, true},
                                           LengthCase{250, true}, LengthCase{251, false},
                                           LengthCase{-1, false}, LengthCase{0x7FFFFFFF, false}));

TEST_F(TxPacket, EmptyPayloadNeedsNoPointer) {
  EXPECT_TRUE(B3M_TxPacket(port_, 7, 0x05, nullptr, 0, &status_));
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x05, 7, {})});
}

TEST_F(TxPacket, FailedWriteReportsPortErrorAlone) {
  scripted::refuse(Call::kWrite);
  // Old bits are set first to show that the failure replaces the word instead of adding to it.
  status_ = Timeout | 0x04;
  const Bytes payload = {0x2C, 0x02};
  EXPECT_FALSE(B3M_TxPacket(port_, 0, 0x03, payload.data(), 2, &status_));
  EXPECT_EQ(status_, PortError);
}

// One byte short is a failure told by the return value alone; a zero status word therefore does
// not prove that the packet went out.
TEST_F(TxPacket, ShortWriteFailsWithoutABit) {
  scripted::write_short_by(1);
  status_ = 0;
  const Bytes payload = {0x2C, 0x02};
  EXPECT_FALSE(B3M_TxPacket(port_, 0, 0x03, payload.data(), 2, &status_));
  EXPECT_EQ(status_, 0);
}

}  // namespace
