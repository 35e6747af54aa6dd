// save and restore: a servo's whole memory to a file, and back from one,
// writing only what differs.
#pragma once

#include "command_line.h"

namespace bus_tool {

int run_save(const Options& options, const BusProtocol& protocol, ComPort* port);
int run_restore(const Options& options, const BusProtocol& protocol, ComPort* port);

}  // namespace bus_tool
