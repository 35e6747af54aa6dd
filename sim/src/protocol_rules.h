// What a protocol supplies to the bus: how packets are framed on the line and
// what the servos do with each one. Each protocol's rules are one file
// (rs_servo.cpp), listed in protocol_rules.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "packet_scan.h"
#include "reply_faults.h"
#include "servo.h"
#include "servo_sim/bus.h"

namespace servo_sim {

// Applies one checked packet to the servos and appends the replies it earns.
using PacketHandler = void (*)(std::span<const std::uint8_t> packet, const Hearing& hearing,
                               Servos& servos, std::vector<Reply>& replies);

struct ProtocolRules {
  Protocol protocol;
  FrameCheck frame;
  PacketHandler handle;
};

// The rules of `protocol`'s servos.
const ProtocolRules& rules_for(Protocol protocol);

}  // namespace servo_sim
