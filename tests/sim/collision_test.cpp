// Replies on the line at once: two servos given one ID both answer and garble
// each other; a servo that answers late holds up no other servo.
#include <gtest/gtest.h>

#include <chrono>

#include "b3m_oracle.h"
#include "bus_rig.h"
#include "rs_oracle.h"

namespace {

using servo_sim::Fault;
using servo_sim::Line;
using servo_sim::Protocol;
using Clock = std::chrono::steady_clock;

class SimCollision : public ::testing::TestWithParam<bool> {
 protected:
  Line line() const { return Line{.instant = GetParam()}; }
};

TEST_P(SimCollision, TwoServosWithOneIdGarbleTheirReplies) {
  for (Protocol protocol : {Protocol::kRs, Protocol::kB3m}) {
    BusRig rig(protocol, {1}, line());
    ASSERT_TRUE(rig.host->set_rate(B115200));
    rig.bus.set_memory(1, 0x2A, {0x34, 0x12});
    const Bytes ask = protocol == Protocol::kRs
                          ? oracle::rs::command_packet(1, 0x0F, {0x2A, 0x02, 0x00})
                          : oracle::b3m::command_packet(0x03, 1, {0x2A, 0x02});
    const Bytes clean = rig.ask(ask, 1);
    ASSERT_FALSE(clean.empty());

    rig.bus.add_clash(1);
    EXPECT_EQ(rig.bus.servos_with_id(1), 2u);
    const Bytes clashed = rig.ask(ask, clean.size());
    EXPECT_FALSE(clashed.empty()) << "both servos answered, yet nothing came";
    EXPECT_NE(clashed, clean);
    // The first byte already: a header or size a host refuses.
    ASSERT_FALSE(clashed.empty());
    EXPECT_NE(clashed[0], clean[0]);
    // Both heard the request; memory set afterwards reaches both.
    EXPECT_EQ(rig.bus.packets_received(1), 2u);
  }
}

TEST_P(SimCollision, ADelayedReplyHoldsUpNoOtherServo) {
  constexpr int kDelayMs = 400;
  BusRig rig(Protocol::kRs, {1, 2}, line());
  ASSERT_TRUE(rig.host->set_rate(B115200));
  rig.bus.set_fault(1, Fault{.delay_ms = kDelayMs});
  const auto start = Clock::now();
  rig.host->send(oracle::rs::command_packet(1, 0x0F, {0x2A, 0x02, 0x00}));
  const Bytes two = rig.ask(oracle::rs::command_packet(2, 0x0F, {0x2A, 0x02, 0x00}), 10);
  ASSERT_EQ(two.size(), 10u);
  EXPECT_EQ(two[2], 2) << "servo 2 answered first";
  // ask() waits 50 ms beyond the reply to see that nothing more comes.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kDelayMs / 2 + 50));
  const Bytes one = rig.host->receive(10, kReplyWaitMs);
  ASSERT_EQ(one.size(), 10u);
  EXPECT_EQ(one[2], 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, SimCollision, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Instant" : "Timed"; });

}  // namespace
