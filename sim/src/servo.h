// One simulated servo: its memory, its fault and what it has heard. The bus
// holds them in one table under its lock; the protocol code works on that
// table while the bus thread holds the lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "servo_sim/fault.h"

namespace servo_sim {

struct Servo {
  std::array<std::uint8_t, 256> memory{};
  Fault fault;
  std::uint64_t packets = 0;

  // The memory ends at address 255: what lies past it is dropped or not read.
  void write(std::uint8_t address, std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> read(std::uint8_t address, std::size_t length) const;
};

using Servos = std::map<std::uint8_t, Servo>;

// ID 255 addresses every servo on the line.
inline constexpr std::uint8_t kBroadcastId = 0xFF;

// The servos a packet for `id` reaches: all of them for the broadcast ID, else
// the one with that ID, if any. Each counts the packet as received.
std::vector<Servo*> addressed(Servos& servos, std::uint8_t id);

}  // namespace servo_sim
