// scan: which servos answer a ping, at which rates.
#pragma once

#include "command_line.h"

namespace bus_tool {

// Pings options.ids at each of options.rates on the open port, which is at
// the first rate. Success if any servo answered.
int run_scan(const Options& options, const BusProtocol& protocol, ComPort* port);

}  // namespace bus_tool
