// The B3M library against the servos of b3m_bus.args: transactions, raw
// packets, the line-time estimate and every kind of reply fault the bus can
// play.
#pragma once

#include "dunmere_calls.h"

namespace wine_test {

void check_b3m_bus(const DunmereCalls& calls, const char* device);

}  // namespace wine_test
