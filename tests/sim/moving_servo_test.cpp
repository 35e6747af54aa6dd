// The virtual servo's motion and warmth, on a clock the test turns by hand.
#include <gtest/gtest.h>

#include <cstdint>

#include "memory_words.h"
#include "moving_servo.h"
#include "servo_sim/virtual_servo.h"

namespace {

namespace vs = servo_sim::virtual_servo;
using servo_sim::get_le;
using servo_sim::get_signed_word;
using servo_sim::Memory;
using servo_sim::MovingServo;
using servo_sim::put_le;
using servo_sim::put_signed_word;

// A virtual servo with its defaults, started at time 0.
struct Rig {
  // The first advance_to only starts the clock, whatever time it is given. Without it here, the
  // first call in a test would do that and the servo would not move.
  Rig() {
    MovingServo::lay_out(memory, 1, std::nullopt);
    servo.advance_to(0, memory);
  }
  // Only memory changes here; the servo acts on it at the next advance_to. Torque is written on
  // every call, so a goal given without the second argument also switches it on.
  void goal(std::int16_t tenths, bool torque = true) {
    put_signed_word(memory, vs::kGoalAddress, tenths);
    memory[vs::kTorqueAddress] = torque ? 1 : 0;
  }
  std::int16_t word(std::uint8_t address) const { return get_signed_word(memory, address); }
  // The word holds tenths of a degree: 250 reads as 25.0.
  double celsius() const { return word(vs::kTemperatureAddress) / 10.0; }

  // Zeroed first, so a byte that lay_out leaves alone reads as 0.
  Memory memory{};
  MovingServo servo;
};

TEST(SimMovingServo, StartsAtRestWithItsDefaults) {
  Rig rig;
  EXPECT_EQ(get_le(rig.memory, vs::kModelAddress, 2), vs::kModelNumber);
  EXPECT_EQ(rig.memory[vs::kIdAddress], 1);
  EXPECT_EQ(get_le(rig.memory, vs::kRateAddress, 4), 0u) << "follows the host's rate";
  EXPECT_EQ(rig.memory[vs::kTorqueAddress], 0);
  EXPECT_EQ(rig.word(vs::kPositionAddress), 0);
  EXPECT_EQ(rig.celsius(), 25.0);
  EXPECT_EQ(get_le(rig.memory, vs::kVoltageAddress, 2), 7400u);
  EXPECT_EQ(rig.memory[vs::kStatusAddress], 0);
}

// Where the position is after some time, for a goal given at time 0: it
// moves at the speed limit (60 degrees a second by default) and stops there.
struct MoveCase {
  const char* name;
  // In tenths of a degree, like position: 900 is 90 degrees.
  std::int16_t goal;
  bool torque;
  double seconds;
  std::int16_t position;
  // In tenths of a degree a second, negative when moving backwards, and 0 once the servo has
  // stopped.
  std::int16_t speed;
};

class SimMovingServoMove : public ::testing::TestWithParam<MoveCase> {};

// A single advance_to covers the whole time, so a move that ends on the way must be cut off at its
// goal and its speed reported as 0.
TEST_P(SimMovingServoMove, FollowsTheGoalAtTheSpeedLimit) {
  const MoveCase& c = GetParam();
  Rig rig;
  rig.goal(c.goal, c.torque);
  rig.servo.advance_to(c.seconds, rig.memory);
  EXPECT_EQ(rig.word(vs::kPositionAddress), c.position);
  EXPECT_EQ(rig.word(vs::kSpeedAddress), c.speed);
  EXPECT_EQ((rig.memory[vs::kStatusAddress] & vs::kStatusMoving) != 0, c.speed != 0);
  // Full effort while it moves, in the direction it drives.
  EXPECT_EQ(rig.word(vs::kEffortAddress), c.speed > 0 ? 1000 : c.speed < 0 ? -1000 : 0);
}

// The limit of 60 degrees a second is 600 tenths a second: 0.75 s gives 450, and 0.25 s backwards
// gives -150. A goal of 900 is reached after 1.5 s, so at 2.0 s the servo rests.
INSTANTIATE_TEST_SUITE_P(Goals, SimMovingServoMove,
                         ::testing::Values(MoveCase{"HalfWay", 900, true, 0.75, 450, 600},
                                           MoveCase{"Backwards", -300, true, 0.25, -150, -600},
                                           MoveCase{"Arrived", 900, true, 2.0, 900, 0},
                                           MoveCase{"TorqueOff", 900, false, 2.0, 0, 0},
                                           MoveCase{"HeldAtTheLimit", 3000, true, 10.0,
                                                    vs::kDefaultPositionMax, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each 10 ms step adds 6 tenths to the position, but warms the servo by only about a hundredth of
// a degree, less than its word can show. The temperatures agree only if such fractions are carried
// from step to step. Counting whole milliseconds keeps rounding from piling up in the time itself.
TEST(SimMovingServo, MovesAsFarInManyStepsAsInOne) {
  Rig stepped, once;
  stepped.goal(900);
  once.goal(900);
  for (int ms = 10; ms <= 1000; ms += 10) stepped.servo.advance_to(ms / 1000.0, stepped.memory);
  once.servo.advance_to(1.0, once.memory);
  EXPECT_EQ(stepped.word(vs::kPositionAddress), 600);
  EXPECT_EQ(once.word(vs::kPositionAddress), 600);
  EXPECT_EQ(stepped.word(vs::kTemperatureAddress), once.word(vs::kTemperatureAddress));
}

// Going back moves nothing, but time counts on from the earlier reading: from 0.5 to 0.75 s is
// 0.25 s, or 150 tenths, and 600 becomes 750. Measured from the latest time seen, it would still
// be 600.
TEST(SimMovingServo, AClockThatGoesBackIsNoTime) {
  Rig rig;
  rig.goal(900);
  rig.servo.advance_to(1.0, rig.memory);
  rig.servo.advance_to(0.5, rig.memory);
  EXPECT_EQ(rig.word(vs::kPositionAddress), 600);
  rig.servo.advance_to(0.75, rig.memory);
  EXPECT_EQ(rig.word(vs::kPositionAddress), 750);
}

TEST(SimMovingServo, WarmsWithEffortAndCoolsAtRest) {
  Rig rig;
  // A slow servo works for the whole of a long move.
  put_le(rig.memory, vs::kSpeedLimitAddress, 2, 10);
  // At 10 tenths a second this goal takes 100 s, so the servo is still driving at 30 s.
  rig.goal(1000);
  rig.servo.advance_to(30, rig.memory);
  const double warm = rig.celsius();
  EXPECT_GT(warm, 40.0);
  EXPECT_LT(get_le(rig.memory, vs::kVoltageAddress, 2), 7400u) << "the supply sags under effort";

  // Making the present position the goal ends the effort while torque stays on, so the cooling is
  // that of a servo at rest and not of one switched off.
  rig.goal(rig.word(vs::kPositionAddress));
  rig.servo.advance_to(60, rig.memory);
  EXPECT_LT(rig.celsius(), warm);
  EXPECT_GT(rig.celsius(), 25.0);
  EXPECT_EQ(get_le(rig.memory, vs::kVoltageAddress, 2), 7400u);
  rig.servo.advance_to(3600, rig.memory);
  EXPECT_EQ(rig.celsius(), 25.0) << "after an hour at rest it is at the room's temperature";
}

// At 10 tenths a second the position also tells how long the servo has worked: 110 tenths are 11
// s. Without the stop it would stand at 300 after 30 s.
TEST(SimMovingServo, AnOverheatStopsItUntilItHasCooled) {
  Rig rig;
  // The limit is one byte in whole degrees, while the temperature word counts tenths.
  rig.memory[vs::kTemperatureLimitAddress] = 35;
  put_le(rig.memory, vs::kSpeedLimitAddress, 2, 10);
  rig.goal(1000);
  rig.servo.advance_to(30, rig.memory);
  EXPECT_NE(rig.memory[vs::kStatusAddress] & vs::kStatusOverheat, 0);
  EXPECT_EQ(rig.word(vs::kSpeedAddress), 0);
  EXPECT_EQ(rig.word(vs::kEffortAddress), 0);
  // It stopped where it reached the limit: 35 degrees come after about 11 s
  // at full effort, some 110 tenths of a degree on.
  const std::int16_t stopped = rig.word(vs::kPositionAddress);
  EXPECT_GT(stopped, 95);
  EXPECT_LT(stopped, 125);
  EXPECT_LE(rig.celsius(), 35.0);

  // Cooled to 5 degrees below the limit, it works again, warms again and
  // stops again: it never runs away past the limit.
  rig.servo.advance_to(600, rig.memory);
  // Another 100 tenths means at least 10 s of further work, which takes a restart after cooling.
  EXPECT_GT(rig.word(vs::kPositionAddress), stopped + 100);
  EXPECT_LE(rig.celsius(), 35.1);
}

// The position comes back as 0.5 s at 600 tenths a second, 300, with no advance_to in between:
// restore writes from what the servo itself holds, not from the memory it is given.
TEST(SimMovingServo, WritesOverItsReadingsAreUndone) {
  Rig rig;
  rig.goal(900);
  rig.servo.advance_to(0.5, rig.memory);
  put_signed_word(rig.memory, vs::kPositionAddress, -1234);
  rig.memory[vs::kStatusAddress] = 0xFF;
  put_le(rig.memory, vs::kModelAddress, 2, 0);
  rig.servo.restore(rig.memory);
  EXPECT_EQ(rig.word(vs::kPositionAddress), 300);
  EXPECT_EQ(rig.memory[vs::kStatusAddress], vs::kStatusMoving);
  EXPECT_EQ(get_le(rig.memory, vs::kModelAddress, 2), vs::kModelNumber);
}

// Presets go in between lay_out and the first advance_to, which takes them over. That call at 5 s
// starts the clock, so only the second from 5 to 6 cools the servo, by less than one degree.
// Torque is off, which leaves the position at -500.
TEST(SimMovingServo, StartsWhereItsMemoryWasPreset) {
  Memory memory{};
  MovingServo::lay_out(memory, 1, 9600);
  EXPECT_EQ(get_le(memory, vs::kRateAddress, 4), 9600u);
  put_signed_word(memory, vs::kPositionAddress, -500);
  put_signed_word(memory, vs::kTemperatureAddress, 400);
  MovingServo servo;
  servo.advance_to(5, memory);
  servo.advance_to(6, memory);
  EXPECT_EQ(get_signed_word(memory, vs::kPositionAddress), -500);
  EXPECT_LT(get_signed_word(memory, vs::kTemperatureAddress), 400) << "cooling from 40 degrees";
  EXPECT_GT(get_signed_word(memory, vs::kTemperatureAddress), 390);
}

}  // namespace
