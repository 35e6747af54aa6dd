// One simulated servo: its memory, its fault, its rate and what it has heard.
// The bus holds them in one table under its lock; the protocol code works on
// that table while the bus thread holds the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "moving_servo.h"
#include "servo_sim/fault.h"

namespace servo_sim {

struct Servo {
  std::array<std::uint8_t, 256> memory{};
  Fault fault;
  std::uint64_t packets = 0;
  // The rate its UART runs at; none: it follows whatever rate the host uses.
  std::optional<std::uint32_t> rate{};
  // 0 for the first servo with its ID, 1 for a second one given the same ID,
  // and so on.
  unsigned clash_index = 0;
  // A virtual servo's motion; none for a servo that is memory only.
  std::optional<MovingServo> motion{};

  // The memory ends at address 255: what lies past it is dropped or not read.
  void write(std::uint8_t address, std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> read(std::uint8_t address, std::size_t length) const;
  // The status byte its replies carry: the fault's, else a virtual servo's
  // alarms (an overheat), else 0.
  std::uint8_t reply_status() const;
};

// Several servos may carry one ID: they clash.
using Servos = std::multimap<std::uint8_t, Servo>;

// ID 255 addresses every servo on the line.
inline constexpr std::uint8_t kBroadcastId = 0xFF;

// How a packet came over the line.
struct Hearing {
  // The host's rate when it sent the packet; 0 if unknown.
  std::uint32_t rate = 0;
  // Servos at another rate take the packet as well (and answer at their own
  // rate), instead of hearing nothing.
  bool mismatched_hear = false;
};

// Whether a servo makes out a packet sent at `rate`. UARTs tolerate a few per
// cent between the two ends' clocks.
bool hears(const Servo& servo, std::uint32_t rate);

// The servos a packet for `id` reaches: all of them for the broadcast ID, else
// those with that ID; of those, the ones that hear it. Each counts the packet
// as received.
std::vector<Servo*> addressed(Servos& servos, std::uint8_t id, const Hearing& hearing);

}  // namespace servo_sim
