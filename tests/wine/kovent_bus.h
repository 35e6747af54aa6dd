// The RS library against the servos of rs_bus.args: transactions, raw packets
// and every kind of reply fault the bus can play.
#pragma once

#include "kovent_calls.h"

namespace wine_test {

void check_rs_bus(const KoventCalls& calls, const char* device);

}  // namespace wine_test
