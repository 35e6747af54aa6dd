// The virtual servo's motion and warmth: what its readings become as time
// passes, from its settings and control bytes in memory. The layout is in
// servo_sim/virtual_servo.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace servo_sim {

using Memory = std::array<std::uint8_t, 256>;

class MovingServo {
 public:
  // Writes a new virtual servo's memory: its identity, ID and rate (0 when it
  // follows the host), the default limits, torque off, and readings at rest
  // at the room's temperature.
  static void lay_out(Memory& memory, std::uint8_t id, std::optional<std::uint32_t> rate);

  // Brings the readings in memory up to `seconds` on the bus's model clock.
  // The first call takes the position and temperature memory holds as where
  // the servo starts; a clock that went back counts as no time.
  void advance_to(double seconds, Memory& memory);
  // Writes the readings and the identity again, over whatever the host wrote
  // there.
  void restore(Memory& memory) const;

 private:
  // Moves for up to `seconds` at most, and returns the time it took: the
  // whole of it, or less when the goal is reached first.
  double step(double seconds, const Memory& memory);

  std::optional<double> at_s_{};
  double position_ = 0;     // tenths of a degree
  double temperature_ = 0;  // degrees Celsius
  double speed_ = 0;        // tenths of a degree per second
  double effort_ = 0;       // -1 to 1
  bool overheated_ = false;
};

}  // namespace servo_sim
