// The protocol and library one bus tool program is built for: CMake names
// them (SERVO_BUS_PROTOCOL, the library's header, its calls table and that
// table's header), so that a protocol's tool needs no source file of its own.
#include "bus_protocol.h"
#include "protocol_list.h"
#include SERVO_BUS_CALLS_HEADER
#include SERVO_BUS_LIBRARY_HEADER
#include "status_bits_match.h"

namespace bus_tool {

const BusProtocol& tool_protocol() {
  static const BusProtocol protocol(*protocols::find(SERVO_BUS_PROTOCOL),
                                    protocols::SERVO_BUS_CALLS);
  return protocol;
}

}  // namespace bus_tool
