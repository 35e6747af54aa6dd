// Ping: the request and which answers count.
#include <cstdint>
#include <string>
#include <vector>

#include "rs_line.h"

namespace {

using Ping = RsLine;

TEST_F(Ping, AsksForTheAcknowledgement) {
  answer_with(acknowledgement(5));
  EXPECT_TRUE(RS_Ping(port_, 5, 100, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(writes(), (std::vector<Bytes>{{0xFA, 0xAF, 0x05, 0x09, 0x00, 0x00, 0x01, 0x0D}}));
}

struct PingCase {
  const char* name;
  Bytes reply;
  bool ok;
  std::uint16_t status;
};

// A ping of servo 5 answered by `reply`.
class PingReply : public RsLine, public ::testing::WithParamInterface<PingCase> {};

TEST_P(PingReply, Reports) {
  answer_with(GetParam().reply);
  EXPECT_EQ(RS_Ping(port_, 5, 50, &status_), GetParam().ok);
  EXPECT_EQ(status_, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PingReply,
    ::testing::Values(PingCase{"ServoFlags", acknowledgement(5, 0x20), true, 0x0020},
                      // Not the answer a ping gets, yet nothing that needs a bit.
                      PingCase{"TenByteReply", return_packet(5, 0, 0x2A, {1, 2}), false, 0},
                      PingCase{"OtherId", acknowledgement(6), false, 0},
                      PingCase{"25DataBytes", return_packet(5, 0, 0, Bytes(25, 0)), false,
                               HeaderError},
                      PingCase{"Nothing", Bytes{}, false, Timeout}),
    [](const ::testing::TestParamInfo<PingCase>& info) { return std::string(info.param.name); });

}  // namespace
