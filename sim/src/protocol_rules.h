// What a protocol supplies to the bus: how packets are framed on the line and
// what the servos do with each one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "packet_scan.h"
#include "reply_faults.h"
#include "servo.h"

namespace servo_sim {

// Applies one checked packet to the servos and appends the replies it earns.
using PacketHandler = void (*)(std::span<const std::uint8_t> packet, const Hearing& hearing,
                               Servos& servos, std::vector<Reply>& replies);

struct ProtocolRules {
  FrameCheck frame;
  PacketHandler handle;
};

}  // namespace servo_sim
