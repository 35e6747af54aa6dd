#include "servo.h"

#include <algorithm>

namespace servo_sim {

void Servo::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
  const std::size_t room = memory.size() - address;
  const std::size_t n = std::min(room, bytes.size());
  std::copy_n(bytes.begin(), n, memory.begin() + address);
}

std::vector<std::uint8_t> Servo::read(std::uint8_t address, std::size_t length) const {
  const std::size_t n = std::min(memory.size() - address, length);
  return {memory.begin() + address, memory.begin() + address + n};
}

std::vector<Servo*> addressed(Servos& servos, std::uint8_t id) {
  std::vector<Servo*> out;
  if (id == kBroadcastId) {
    for (auto& [servo_id, servo] : servos) out.push_back(&servo);
  } else if (auto it = servos.find(id); it != servos.end()) {
    out.push_back(&it->second);
  }
  for (Servo* servo : out) ++servo->packets;
  return out;
}

}  // namespace servo_sim
