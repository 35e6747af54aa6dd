// RS servos: command packets FA AF, ID, flag, address, length, count, data,
// XOR checksum; return packets FD DF, ID, flags, address, length, count, data,
// XOR checksum.
#pragma once

#include "protocol_rules.h"

namespace servo_sim::rs {

const ProtocolRules& rules();

}  // namespace servo_sim::rs
