// A servo with a rate of its own hears only requests at that rate; at another
// it is silent, or, where the line is set so, answers with what a mismatched
// receiver makes of its reply.
#include <gtest/gtest.h>

#include "bus_rig.h"

namespace {

using servo_sim::Line;
using servo_sim::Mismatch;
using servo_sim::Protocol;

const Bytes kAsk{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26};
const Bytes kAnswer{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};

struct RateCase {
  const char* name;
  bool instant;
  Mismatch mismatch;
};

class SimServoRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(SimServoRate, AnswersAtItsOwnRateOnly) {
  const RateCase& c = GetParam();
  BusRig rig(Protocol::kRs, {1, 2}, Line{.instant = c.instant, .mismatch = c.mismatch});
  rig.bus.set_memory(1, 0x2A, {0x34, 0x12});
  rig.bus.set_rate(1, 9600);

  ASSERT_TRUE(rig.host->set_rate(B9600));
  EXPECT_EQ(rig.ask(kAsk, kAnswer.size()), kAnswer);
  EXPECT_EQ(rig.bus.packets_received(1), 1u);

  ASSERT_TRUE(rig.host->set_rate(B115200));
  const Bytes heard = rig.ask(kAsk, c.mismatch == Mismatch::kSilent ? 0 : 1);
  if (c.mismatch == Mismatch::kSilent) {
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(rig.bus.packets_received(1), 1u);
  } else {
    EXPECT_FALSE(heard.empty());
    EXPECT_NE(heard, kAnswer);
  }
  // Servo 2 has no rate of its own and follows the host's.
  const Bytes ask_two{0xFA, 0xAF, 0x02, 0x0F, 0x2A, 0x02, 0x00, 0x25};
  EXPECT_EQ(rig.ask(ask_two, 10).size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Lines, SimServoRate,
                         ::testing::Values(RateCase{"InstantSilent", true, Mismatch::kSilent},
                                           RateCase{"TimedSilent", false, Mismatch::kSilent},
                                           RateCase{"InstantGarbage", true, Mismatch::kGarbage},
                                           RateCase{"TimedGarbage", false, Mismatch::kGarbage}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
