// set-id and set-rate: write the servo's ID or rate through its profile's
// field, then ask the servo at the new ID or rate whether it took.
#pragma once

#include "command_line.h"

namespace bus_tool {

int run_set_id(const Options& options, const BusProtocol& protocol, ComPort* port);
int run_set_rate(const Options& options, const BusProtocol& protocol, ComPort* port);

}  // namespace bus_tool
