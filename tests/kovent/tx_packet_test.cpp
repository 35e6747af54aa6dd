// Sending one command packet: framing, the line preparation before it, and
// what a failed or short write reports.
#include <cstdint>
#include <vector>

#include "purge_masks.h"
#include "rs_line.h"

using scripted::Call;

namespace {

using TxPacket = RsLine;

TEST_F(TxPacket, FramesHeaderIdFlagPayloadAndChecksum) {
  const std::uint8_t payload[] = {0x2A, 0x02, 0x00};
  EXPECT_TRUE(RS_TxPacket(port_, 1, 0x0F, payload, 3, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26}}));
}

TEST_F(TxPacket, ClearsTheErrorAndDropsEarlierInputBeforeWriting) {
  scripted::reply({0xFD, 0xDF, 0x01});  // stale bytes already in the driver
  const std::uint8_t payload[] = {0x2A, 0x02, 0x00};
  ASSERT_TRUE(RS_TxPacket(port_, 1, 0x0F, payload, 3, &status_));

  std::vector<Call> calls;
  for (const scripted::Event& e : scripted::events()) calls.push_back(e.call);
  EXPECT_EQ(calls, (std::vector<Call>{Call::kClearError, Call::kPurge, Call::kWrite}));
  EXPECT_EQ(purges(), (std::vector<std::uint32_t>{core::kPurgeInputAndAbort}));

  // The stale bytes are gone: a receive now finds nothing.
  std::uint8_t buffer[16];
  std::int32_t received = -1;
  EXPECT_FALSE(RS_RxPacket(port_, buffer, sizeof buffer, &received, 5, &status_));
  EXPECT_EQ(received, 0);
}

TEST_F(TxPacket, PayloadLengthsFromThreeTo180AreSent) {
  struct Case {
    std::int32_t length;
    bool sent;
  };
  const Case cases[] = {{2, false}, {3, true}, {180, true}, {181, false}, {-1, false}};
  std::uint8_t payload[200];
  for (int i = 0; i < 200; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    scripted::clear_events();
    status_ = 0xFFFF;
    EXPECT_EQ(RS_TxPacket(port_, 3, 0x09, payload, c.length, &status_), c.sent);
    if (!c.sent) {
      EXPECT_EQ(status_, LengthError);
      EXPECT_TRUE(scripted::events().empty());
      continue;
    }
    EXPECT_EQ(status_, 0);
    const std::vector<Bytes> w = writes();
    ASSERT_EQ(w.size(), 1u);
    Bytes expected = {0xFA, 0xAF, 3, 0x09};
    expected.insert(expected.end(), payload, payload + c.length);
    expected.push_back(0);
    expected.back() = xor_of(expected);
    EXPECT_EQ(w[0], expected);
    EXPECT_EQ(w[0].size(), static_cast<std::size_t>(c.length + 5));
  }
}

TEST_F(TxPacket, FailedWriteReportsPortErrorAlone) {
  const std::uint8_t payload[] = {0x2A, 0x02, 0x00};
  scripted::refuse(Call::kWrite);
  EXPECT_FALSE(RS_TxPacket(port_, 1, 0x0F, payload, 3, &status_));
  EXPECT_EQ(status_, PortError);
}

TEST_F(TxPacket, ShortWriteFailsWithoutABit) {
  const std::uint8_t payload[] = {0x2A, 0x02, 0x00};
  scripted::write_short_by(1);
  EXPECT_FALSE(RS_TxPacket(port_, 1, 0x0F, payload, 3, &status_));
  EXPECT_EQ(status_, 0);
}

}  // namespace
