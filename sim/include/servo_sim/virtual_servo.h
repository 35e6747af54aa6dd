// The virtual servo: a servo model of this bus's own, with a memory layout
// made up for it (it is no real servo's), the same under both protocols.
// Words are little-endian, as both protocols send them. Its profiles, which
// name these fields for the tools, are sim/profiles/virtual_rs.json and
// sim/profiles/virtual_b3m.json.
//
// With torque on, the present position follows the goal at the speed limit;
// the servo works at full effort while it moves, and its temperature rises
// with effort and falls back towards the room's at rest. At the temperature
// limit it reports an overheat and stops moving until it has cooled a few
// degrees below the limit; the overheat bit shows in the status byte of its
// replies as well. The voltage reading sags a little under effort.
//
// What the host writes to the ID or the rate takes effect once the packet
// that wrote it has been answered: the servo then answers to the new ID, at
// the new rate. Writes to the readings are undone by the next reading.
#pragma once

#include <cstdint>

namespace servo_sim::virtual_servo {

// Read-only, word: tells the virtual servo from a memory-only one.
inline constexpr std::uint8_t kModelAddress = 0x00;
inline constexpr std::uint16_t kModelNumber = 0x5653;  // "VS" in memory
// Read-only, byte: this layout's version.
inline constexpr std::uint8_t kLayoutAddress = 0x02;
inline constexpr std::uint8_t kLayoutVersion = 1;

// Settings. Byte: the servo's ID, 0 to 254 (a write of 255 is undone).
inline constexpr std::uint8_t kIdAddress = 0x10;
// Four bytes, baud: the rate its UART runs at; 0 follows the host's rate.
inline constexpr std::uint8_t kRateAddress = 0x14;
// Signed words, tenths of a degree: how far the goal may reach.
inline constexpr std::uint8_t kPositionMinAddress = 0x18;
inline constexpr std::uint8_t kPositionMaxAddress = 0x1A;
// Word, tenths of a degree per second: how fast the position follows.
inline constexpr std::uint8_t kSpeedLimitAddress = 0x1C;
// Byte, degrees Celsius: the overheat limit.
inline constexpr std::uint8_t kTemperatureLimitAddress = 0x1E;

// Control. Byte: 0 the motor is free, 1 it drives towards the goal.
inline constexpr std::uint8_t kTorqueAddress = 0x20;
// Signed word, tenths of a degree: where to go (held within the limits).
inline constexpr std::uint8_t kGoalAddress = 0x22;

// Readings, read-only. Signed words: position in tenths of a degree, speed
// in tenths of a degree per second, effort in tenths of a per cent (its sign
// the direction it drives), temperature in tenths of a degree Celsius; word:
// the supply voltage in millivolts; byte: the status bits below.
inline constexpr std::uint8_t kPositionAddress = 0x60;
inline constexpr std::uint8_t kSpeedAddress = 0x62;
inline constexpr std::uint8_t kEffortAddress = 0x64;
inline constexpr std::uint8_t kTemperatureAddress = 0x66;
inline constexpr std::uint8_t kVoltageAddress = 0x68;
inline constexpr std::uint8_t kStatusAddress = 0x6A;
inline constexpr std::uint8_t kStatusOverheat = 0x01;
inline constexpr std::uint8_t kStatusMoving = 0x02;

// What a new virtual servo holds.
inline constexpr std::int16_t kDefaultPositionMin = -1500;
inline constexpr std::int16_t kDefaultPositionMax = 1500;
inline constexpr std::uint16_t kDefaultSpeedLimit = 600;
inline constexpr std::uint8_t kDefaultTemperatureLimit = 70;

}  // namespace servo_sim::virtual_servo
