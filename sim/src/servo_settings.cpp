#include "servo_settings.h"

#include "memory_words.h"
#include "servo_sim/virtual_servo.h"

namespace servo_sim {

namespace vs = virtual_servo;

void take_settings(Servos& servos) {
  for (auto it = servos.begin(); it != servos.end();) {
    Servo& servo = it->second;
    if (!servo.motion) {
      ++it;
      continue;
    }
    servo.motion->restore(servo.memory);
    const std::uint32_t rate = get_le(servo.memory, vs::kRateAddress, 4);
    servo.rate = rate == 0 ? std::nullopt : std::optional<std::uint32_t>(rate);
    // The broadcast ID can be no servo's own: the servo keeps the one it had.
    if (servo.memory[vs::kIdAddress] == kBroadcastId) servo.memory[vs::kIdAddress] = it->first;
    const std::uint8_t id = servo.memory[vs::kIdAddress];
    if (id == it->first) {
      ++it;
      continue;
    }
    // Under its new ID it may meet a servo that has that ID already: then the
    // two clash, as two real servos given one ID do.
    auto node = servos.extract(it++);
    node.key() = id;
    node.mapped().clash_index = static_cast<unsigned>(servos.count(id));
    servos.insert(std::move(node));
  }
}

}  // namespace servo_sim
