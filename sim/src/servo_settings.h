// A virtual servo keeps its ID and its rate in its memory, as a real servo
// does: once a packet has been answered, what the host wrote there takes
// effect, and what it wrote over the servo's readings is undone.
#pragma once

#include "servo.h"

namespace servo_sim {

void take_settings(Servos& servos);

}  // namespace servo_sim
