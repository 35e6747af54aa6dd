// The text of --help, with the protocol's own names, rates and examples.
#pragma once

#include <string>

#include "bus_protocol.h"

namespace bus_tool {

std::string usage(const BusProtocol& protocol);

}  // namespace bus_tool
