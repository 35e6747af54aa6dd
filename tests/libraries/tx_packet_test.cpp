// Sending one command packet: framing, the line preparation before it, the
// length limit, and what a failed or short write reports.
#include <climits>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "b3m_replies.h"
#include "library_line.h"
#include "purge_masks.h"
#include "rs_replies.h"

using scripted::Call;

namespace {

// Its fields in the order a row reads, not packed.
struct TxCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  // One packet, byte for byte.
  std::uint8_t id;
  std::uint8_t command;
  Bytes payload;
  Bytes packet;
  // The packet the library frames from any payload.
  std::function<Bytes(std::uint8_t id, std::uint8_t command, const Bytes& payload)> frame;
  // RS drops any input and aborts a pending read before it writes; B3M only
  // drops the input.
  std::uint32_t purge;
  // Input already in the driver before the send.
  Bytes stale;
  // Whether a raw send clears the caller's word first (RS) or leaves it as
  // it was (B3M).
  bool clears_word;
};
void PrintTo(const TxCase& c, std::ostream* os) {
  *os << c.name;
}

const TxCase kCases[] = {
    {kRs,
     "HeaderIdFlagPayloadAndChecksum",
     1,
     0x0F,
     {0x2A, 0x02, 0x00},
     {0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26},
     [](std::uint8_t id, std::uint8_t command, const Bytes& payload) {
       Bytes p = {0xFA, 0xAF, id, command};
       p.insert(p.end(), payload.begin(), payload.end());
       p.push_back(0);
       p.back() = oracle::rs::checksum_of(p);
       return p;
     },
     core::kPurgeInputAndAbort,
     {0xFD, 0xDF, 0x01},
     true},
    {kB3m,
     "SizeOptionAndAdditiveChecksum",
     0,
     0x03,
     {0x2C, 0x02},
     {0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8},
     [](std::uint8_t id, std::uint8_t command, const Bytes& payload) {
       return command_packet(command, id, payload);
     },
     core::kPurgeInput,
     reply_packet(0x03, 9, {0xAA}),
     false},
};

using TxPacket = OverCases<TxCase>;

TEST_P(TxPacket, FramesThePacket) {
  const TxCase& c = GetParam();
  status_ = 0x1234;
  EXPECT_TRUE(linked().tx_packet(port_, c.id, c.command, c.payload.data(),
                                 static_cast<std::int32_t>(c.payload.size()), &status_));
  EXPECT_EQ(status_, c.clears_word ? 0 : 0x1234);
  EXPECT_EQ(writes(), std::vector<Bytes>{c.packet});
  EXPECT_EQ(c.frame(c.id, c.command, c.payload), c.packet);
}

TEST_P(TxPacket, ClearsTheErrorAndDropsEarlierInputBeforeWriting) {
  const TxCase& c = GetParam();
  scripted::reply(c.stale);  // stale bytes already in the driver
  ASSERT_TRUE(linked().tx_packet(port_, c.id, c.command, c.payload.data(),
                                 static_cast<std::int32_t>(c.payload.size()), &status_));

  std::vector<Call> calls;
  for (const scripted::Event& e : scripted::events()) calls.push_back(e.call);
  EXPECT_EQ(calls, (std::vector<Call>{Call::kClearError, Call::kPurge, Call::kWrite}));
  EXPECT_EQ(purges(), std::vector<std::uint32_t>{c.purge});

  // The stale bytes are gone: a receive now finds nothing, and is not taken
  // for the reply.
  std::uint8_t buffer[16];
  std::int32_t received = -1;
  EXPECT_FALSE(linked().rx_packet(port_, buffer, sizeof buffer, &received, 50, &status_));
  EXPECT_EQ(status_, Timeout);
  EXPECT_EQ(received, 0);
}

TEST_P(TxPacket, FailedWriteReportsPortErrorAlone) {
  const TxCase& c = GetParam();
  scripted::refuse(Call::kWrite);
  status_ = Timeout | 0x04;
  EXPECT_FALSE(linked().tx_packet(port_, c.id, c.command, c.payload.data(),
                                  static_cast<std::int32_t>(c.payload.size()), &status_));
  EXPECT_EQ(status_, PortError);
}

TEST_P(TxPacket, ShortWriteFailsWithoutABit) {
  const TxCase& c = GetParam();
  scripted::write_short_by(1);
  status_ = c.clears_word ? 0xFFFF : 0;
  EXPECT_FALSE(linked().tx_packet(port_, c.id, c.command, c.payload.data(),
                                  static_cast<std::int32_t>(c.payload.size()), &status_));
  EXPECT_EQ(status_, 0);
}

INSTANTIATE_TEST_SUITE_P(Libraries, TxPacket, ::testing::ValuesIn(cases_of(kCases)),
                         LinkedCaseName());

struct LengthCase {
  servo_sim::Protocol protocol;
  const char* name;
  std::int32_t length;
  bool sent;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << c.name;
}

// RS payloads are 3 to 180 bytes. B3M's are 0 to 250: 250 is the longest
// payload whose packet the size byte can describe (255); one more would
// wrap the size byte to 0.
const LengthCase kLengths[] = {
    {kRs, "2", 2, false},
    {kRs, "3", 3, true},
    {kRs, "180", 180, true},
    {kRs, "181", 181, false},
    {kRs, "Negative", -1, false},
    {kB3m, "0", 0, true},
    {kB3m, "1", 1, true},
    {kB3m, "250", 250, true},
    {kB3m, "251", 251, false},
    {kB3m, "Negative", -1, false},
    {kB3m, "Longest", INT_MAX, false},
};

using TxPacketLength = OverCases<LengthCase>;

TEST_P(TxPacketLength, IsCheckedBeforeAnythingIsSent) {
  const LengthCase& c = GetParam();
  const TxCase frames = cases_of(kCases).front();
  Bytes payload(300);
  for (std::size_t i = 0; i < payload.size(); ++i)
    payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  status_ = 0xFFFF;
  const bool ok = linked().tx_packet(port_, 3, 0x04, payload.data(), c.length, &status_);
  EXPECT_EQ(ok, c.sent);
  if (!c.sent) {
    EXPECT_EQ(status_, LengthError);
    EXPECT_TRUE(scripted::events().empty());
    return;
  }
  EXPECT_EQ(status_, frames.clears_word ? 0 : 0xFFFF);
  const Bytes expected = frames.frame(3, 0x04, Bytes(payload.begin(), payload.begin() + c.length));
  ASSERT_EQ(writes(), std::vector<Bytes>{expected});
  EXPECT_EQ(writes()[0].size(), static_cast<std::size_t>(c.length + 5));
}

INSTANTIATE_TEST_SUITE_P(Libraries, TxPacketLength, ::testing::ValuesIn(cases_of(kLengths)),
                         LinkedCaseName());

// A B3M packet may carry no payload, and then needs no pointer to one.
using B3mTxPacket = OverLibraries;

TEST_P(B3mTxPacket, EmptyPayloadNeedsNoPointer) {
  EXPECT_TRUE(linked().tx_packet(port_, 7, 0x05, nullptr, 0, &status_));
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x05, 7, {})});
}

INSTANTIATE_TEST_SUITE_P(Libraries, B3mTxPacket, ::testing::ValuesIn(libraries_of(kB3m)),
                         HostLibraryName());
// The other protocol's program has no rows for it.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(B3mTxPacket);

}  // namespace
