// ping, read and write: one request to one servo on the open port.
#pragma once

#include "command_line.h"

namespace bus_tool {

int run_ping(const Options& options, const BusProtocol& protocol, ComPort* port);
int run_read(const Options& options, const BusProtocol& protocol, ComPort* port);
int run_write(const Options& options, const BusProtocol& protocol, ComPort* port);

}  // namespace bus_tool
