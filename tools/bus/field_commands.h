// read and write by a profile's fields: one field in its unit, or a table
// of every field the profile names.
#pragma once

#include "command_line.h"

namespace bus_tool {

int run_field_read(const Options& options, const BusProtocol& protocol, ComPort* port);
int run_field_write(const Options& options, const BusProtocol& protocol, ComPort* port);

}  // namespace bus_tool
