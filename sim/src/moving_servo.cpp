#include "moving_servo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "memory_words.h"
#include "servo_sim/virtual_servo.h"

namespace servo_sim {

namespace {

namespace vs = virtual_servo;

// The room the servo stands in, and how it warms: at full effort it would
// settle this far above the room, approaching with this time constant, and
// it cools back with the same one at rest.
constexpr double kRoomCelsius = 25.0;
constexpr double kFullEffortRiseCelsius = 60.0;
constexpr double kCoolingSeconds = 60.0;
// An overheat clears this far below the limit, so that it does not flicker.
constexpr double kOverheatHysteresisCelsius = 5.0;
// The supply, and how far it sags when the motor draws full current.
constexpr double kSupplyMillivolts = 7400.0;
constexpr double kFullEffortSagMillivolts = 400.0;
// Motion is taken in steps no longer than this, so that an overheat stops it
// where it happens rather than at the end of a long wait between packets.
constexpr double kLongestStepSeconds = 0.01;

std::int16_t to_word(double value) {
  constexpr double lo = std::numeric_limits<std::int16_t>::min();
  constexpr double hi = std::numeric_limits<std::int16_t>::max();
  return static_cast<std::int16_t>(std::lround(std::clamp(value, lo, hi)));
}

}  // namespace

void MovingServo::lay_out(Memory& memory, std::uint8_t id, std::optional<std::uint32_t> rate) {
  put_le(memory, vs::kModelAddress, 2, vs::kModelNumber);
  memory[vs::kLayoutAddress] = vs::kLayoutVersion;
  memory[vs::kIdAddress] = id;
  put_le(memory, vs::kRateAddress, 4, rate.value_or(0));
  put_signed_word(memory, vs::kPositionMinAddress, vs::kDefaultPositionMin);
  put_signed_word(memory, vs::kPositionMaxAddress, vs::kDefaultPositionMax);
  put_le(memory, vs::kSpeedLimitAddress, 2, vs::kDefaultSpeedLimit);
  memory[vs::kTemperatureLimitAddress] = vs::kDefaultTemperatureLimit;
  memory[vs::kTorqueAddress] = 0;
  put_signed_word(memory, vs::kGoalAddress, 0);
  put_signed_word(memory, vs::kPositionAddress, 0);
  put_signed_word(memory, vs::kSpeedAddress, 0);
  put_signed_word(memory, vs::kEffortAddress, 0);
  put_signed_word(memory, vs::kTemperatureAddress, to_word(kRoomCelsius * 10));
  put_le(memory, vs::kVoltageAddress, 2, static_cast<std::uint32_t>(kSupplyMillivolts));
  memory[vs::kStatusAddress] = 0;
}

void MovingServo::advance_to(double seconds, Memory& memory) {
  if (!at_s_) {
    position_ = get_signed_word(memory, vs::kPositionAddress);
    temperature_ = get_signed_word(memory, vs::kTemperatureAddress) / 10.0;
    at_s_ = seconds;
    restore(memory);
    return;
  }
  double left = std::max(0.0, seconds - *at_s_);
  at_s_ = seconds;
  while (left > 0) left -= step(left, memory);
  restore(memory);
}

double MovingServo::step(double seconds, const Memory& memory) {
  std::int16_t lowest = get_signed_word(memory, vs::kPositionMinAddress);
  std::int16_t highest = get_signed_word(memory, vs::kPositionMaxAddress);
  if (lowest > highest) std::swap(lowest, highest);
  const double goal =
      std::clamp<double>(get_signed_word(memory, vs::kGoalAddress), lowest, highest);
  const double speed_limit = get_le(memory, vs::kSpeedLimitAddress, 2);
  const bool torque = memory[vs::kTorqueAddress] != 0;
  const double error = goal - position_;

  double taken = seconds;
  speed_ = 0;
  effort_ = 0;
  if (torque && !overheated_ && speed_limit > 0 && error != 0) {
    const double direction = error > 0 ? 1.0 : -1.0;
    const double to_goal = std::abs(error) / speed_limit;
    taken = std::min({seconds, to_goal, kLongestStepSeconds});
    if (taken == to_goal) {
      position_ = goal;
    } else {
      position_ += direction * speed_limit * taken;
      speed_ = direction * speed_limit;
      effort_ = direction;
    }
    // The step that arrives worked at full effort all the same.
    const double settled = kRoomCelsius + kFullEffortRiseCelsius;
    temperature_ = settled + (temperature_ - settled) * std::exp(-taken / kCoolingSeconds);
  } else {
    // At rest it only cools; an overheated servo looks again every step
    // whether it may move once more.
    if (overheated_) taken = std::min(seconds, kLongestStepSeconds);
    temperature_ =
        kRoomCelsius + (temperature_ - kRoomCelsius) * std::exp(-taken / kCoolingSeconds);
  }

  const double limit = memory[vs::kTemperatureLimitAddress];
  if (temperature_ >= limit) overheated_ = true;
  if (overheated_ && temperature_ <= limit - kOverheatHysteresisCelsius) overheated_ = false;
  return taken;
}

void MovingServo::restore(Memory& memory) const {
  put_le(memory, vs::kModelAddress, 2, vs::kModelNumber);
  memory[vs::kLayoutAddress] = vs::kLayoutVersion;
  if (!at_s_) return;
  put_signed_word(memory, vs::kPositionAddress, to_word(position_));
  put_signed_word(memory, vs::kSpeedAddress, to_word(speed_));
  put_signed_word(memory, vs::kEffortAddress, to_word(effort_ * 1000));
  put_signed_word(memory, vs::kTemperatureAddress, to_word(temperature_ * 10));
  put_le(memory, vs::kVoltageAddress, 2,
         static_cast<std::uint32_t>(
             std::lround(kSupplyMillivolts - kFullEffortSagMillivolts * std::abs(effort_))));
  std::uint8_t status = 0;
  if (overheated_) status |= vs::kStatusOverheat;
  if (speed_ != 0) status |= vs::kStatusMoving;
  memory[vs::kStatusAddress] = status;
}

}  // namespace servo_sim
