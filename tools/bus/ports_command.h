// ports: the serial ports of this machine and whether each opens now. It
// opens no servo port and sends nothing.
#pragma once

#include "command_line.h"

namespace bus_tool {

int run_ports(const Options& options, const BusProtocol& protocol);

}  // namespace bus_tool
