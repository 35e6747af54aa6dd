#include "servo.h"

#include <algorithm>
#include <cstdlib>

#include "servo_sim/virtual_servo.h"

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

std::uint8_t Servo::reply_status() const {
  if (fault.status) return *fault.status;
  // Only the alarm: a servo that reported every move in its replies would
  // read to a host as one that is always in trouble.
  if (motion) return memory[virtual_servo::kStatusAddress] & virtual_servo::kStatusOverheat;
  return 0;
}

bool hears(const Servo& servo, std::uint32_t rate) {
  if (!servo.rate) return true;
  // Two per cent: the usual tolerance of a UART's sampling.
  const double difference = std::abs(static_cast<double>(rate) - static_cast<double>(*servo.rate));
  return difference <= 0.02 * static_cast<double>(*servo.rate);
}

std::vector<Servo*> addressed(Servos& servos, std::uint8_t id, const Hearing& hearing) {
  std::vector<Servo*> out;
  const auto take = [&](Servo& servo) {
    if (hearing.mismatched_hear || hears(servo, hearing.rate)) out.push_back(&servo);
  };
  if (id == kBroadcastId) {
    for (auto& [servo_id, servo] : servos) take(servo);
  } else {
    auto [first, last] = servos.equal_range(id);
    for (auto it = first; it != last; ++it) take(it->second);
  }
  for (Servo* servo : out) ++servo->packets;
  return out;
}

}  // namespace servo_sim
