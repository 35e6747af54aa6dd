// B3M servos: every packet is size, command, option (status in replies), ID,
// payload and an additive checksum over all bytes before it.
#pragma once

#include "protocol_rules.h"

namespace servo_sim::b3m {

const ProtocolRules& rules();

}  // namespace servo_sim::b3m
