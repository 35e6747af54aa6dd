// The multi-servo write: the host's payload, its first byte as the ID, and
// nothing read back.
#include "b3m_line.h"

namespace {

using WriteSync = B3mLine;

TEST_F(WriteSync, FirstByteIsTheIdAndTheRestThePayload) {
  const Bytes payload = {0xFF, 0x01, 0x02, 0x02, 0x03, 0x28, 0x01};
  EXPECT_TRUE(B3M_WriteSyncData(port_, payload.data(), 7, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), std::vector<Bytes>{command_packet(0x04, 0xFF, {1, 2, 2, 3, 0x28, 1})});
  EXPECT_EQ(reads(), 0u);
}

// The layout the header gives hosts, its example byte for byte.
TEST_F(WriteSync, HeaderExampleGoesOutAsDocumented) {
  const Bytes payload = {0x01, 0x51, 0x02, 0x52, 0x2C, 0x02};
  EXPECT_TRUE(B3M_WriteSyncData(port_, payload.data(), 6, &status_));
  const Bytes expected = {0x0A, B3M_COMMAND_WRITE, 0x80, 0x01, 0x51, 0x02, 0x52, 0x2C, 0x02, 0x62};
  EXPECT_EQ(writes(), std::vector<Bytes>{expected});
}

struct LengthCase {
  std::int32_t length;
  bool sent;
};
void PrintTo(const LengthCase& c, std::ostream* os) {
  *os << "length " << c.length;
}

class WriteSyncLength : public B3mLine, public ::testing::WithParamInterface<LengthCase> {};

// The status word is cleared first, so a refused length still replaces it
// with the one flag. 251 is the ID byte and the longest packet payload.
TEST_P(WriteSyncLength, NeedsAnIdAndMoreThanTwoBytesAndFitsOnePacket) {
  const LengthCase c = GetParam();
  Bytes payload(300, 0x11);
  const bool ok = B3M_WriteSyncData(port_, payload.data(), c.length, &status_);
  EXPECT_EQ(ok, c.sent);
  EXPECT_EQ(status_, c.sent ? 0 : LengthError);
  EXPECT_EQ(writes().size(), c.sent ? 1u : 0u);
  if (c.sent) {
    EXPECT_EQ(writes()[0].size(), static_cast<std::size_t>(c.length + 4));
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, WriteSyncLength,
                         ::testing::Values(LengthCase{3, false}, LengthCase{4, true},
                                           LengthCase{251, true}, LengthCase{252, false},
                                           LengthCase{0, false}, LengthCase{-4, false}));

TEST_F(WriteSync, FailedWriteIsReported) {
  scripted::refuse(scripted::Call::kWrite);
  const Bytes payload = {0xFF, 0x01, 0x02, 0x03};
  EXPECT_FALSE(B3M_WriteSyncData(port_, payload.data(), 4, &status_));
  EXPECT_EQ(status_, PortError);
}

}  // namespace
