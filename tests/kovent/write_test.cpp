// Memory writes: the packet, broadcast writes, the payload limit and the
// checks of the acknowledgement.
#include <cstdint>
#include <string>
#include <vector>

#include "rs_line.h"

using scripted::Call;

namespace {

using Write = RsLine;

TEST_F(Write, WordWriteSendsTheLowByteFirst) {
  answer_with(acknowledgement(1));
  EXPECT_TRUE(RS_WriteWordData(port_, 1, 0x2A, 0x1234, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(),
            (std::vector<Bytes>{{0xFA, 0xAF, 0x01, 0x09, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x07}}));
}

TEST_F(Write, ByteWriteSendsOneByte) {
  answer_with(acknowledgement(4));
  EXPECT_TRUE(RS_WriteByteData(port_, 4, 0x24, 0x01, 100, &status_));
  EXPECT_EQ(status_, 0);
  const std::vector<Bytes> w = writes();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(Bytes(w[0].begin() + 2, w[0].end() - 1), (Bytes{4, 0x09, 0x24, 0x01, 0x01, 0x01}));
}

TEST_F(Write, BroadcastReadsNothing) {
  const std::uint8_t source[] = {0x01, 0x02};
  EXPECT_TRUE(RS_WriteBlockData(port_, 0xFF, 0x24, source, 2, 100, &status_));
  EXPECT_EQ(status_, 0);
  const std::vector<Bytes> w = writes();
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(Bytes(w[0].begin() + 2, w[0].end() - 1),
            (Bytes{0xFF, 0x00, 0x24, 0x02, 0x01, 0x01, 0x02}));
  EXPECT_EQ(reads(), 0u);
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 0);
}

TEST_F(Write, BlockLengthsUpTo177FitInOnePacket) {
  struct Case {
    std::int32_t length;
    bool sent;
  };
  const Case cases[] = {{0, false},   {1, true},    {177, true},
                        {178, false}, {180, false}, {181, false}};
  std::uint8_t source[181];
  for (int i = 0; i < 181; ++i) source[i] = static_cast<std::uint8_t>(i);
  answer_with(acknowledgement(9));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    scripted::clear_events();
    status_ = 0xFFFF;
    EXPECT_EQ(RS_WriteBlockData(port_, 9, 0x10, source, c.length, 100, &status_), c.sent);
    EXPECT_EQ(status_, c.sent ? 0 : LengthError);
    const std::vector<Bytes> w = writes();
    ASSERT_EQ(w.size(), c.sent ? 1u : 0u);
    if (!c.sent) continue;
    EXPECT_EQ(w[0].size(), static_cast<std::size_t>(c.length + 8));
    EXPECT_EQ(Bytes(w[0].begin() + 7, w[0].end() - 1), Bytes(source, source + c.length));
  }
}

struct AckCase {
  const char* name;
  Bytes reply;
  bool ok;
  std::uint16_t status;
};

// A byte write to servo 1 answered by `reply`.
class WriteAck : public RsLine, public ::testing::WithParamInterface<AckCase> {};

TEST_P(WriteAck, Reports) {
  answer_with(GetParam().reply);
  EXPECT_EQ(RS_WriteByteData(port_, 1, 0x24, 0x01, 50, &status_), GetParam().ok);
  EXPECT_EQ(status_, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAck,
    ::testing::Values(
        AckCase{"ServoFlags", acknowledgement(1, 0x04), true, 0x0004},
        AckCase{"TenByteReply", return_packet(1, 0, 0x24, {1, 2}), false, LengthError},
        AckCase{"OtherId", acknowledgement(2), false, IdMismatch},
        // The length is checked before the ID here.
        AckCase{"OtherIdAndLength", return_packet(2, 0, 0x24, {1, 2}), false, LengthError},
        // 24 data bytes just fill the 32-byte buffer; 25 do not fit.
        AckCase{"24DataBytes", return_packet(1, 0, 0, Bytes(24, 0)), false, LengthError},
        AckCase{"25DataBytes", return_packet(1, 0, 0, Bytes(25, 0)), false, HeaderError},
        AckCase{"Nothing", Bytes{}, false, Timeout}),
    [](const ::testing::TestParamInfo<AckCase>& info) { return std::string(info.param.name); });

TEST_F(Write, FailedSendReadsNothing) {
  scripted::refuse(Call::kWrite);
  EXPECT_FALSE(RS_WriteWordData(port_, 1, 0x2A, 0x1234, 50, &status_));
  EXPECT_EQ(status_, PortError);
  EXPECT_EQ(reads(), 0u);

  scripted::allow(Call::kWrite);
  scripted::write_short_by(1);
  EXPECT_FALSE(RS_WriteWordData(port_, 1, 0x2A, 0x1234, 50, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(reads(), 0u);
}

}  // namespace
