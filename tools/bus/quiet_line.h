// Letting a wrong reply finish before the next request. A reply that fails
// its checks early (a bad header after a few bytes) is often still coming in
// when the receive gives up on it; the next request's purge cannot drop bytes
// that have not arrived yet, so without a wait its tail would land in the
// next servo's answer and make that one look wrong as well.
#pragma once

#include <cstdint>

#include "bus_protocol.h"

namespace bus_tool {

// Reads and drops what comes in until the line has been quiet for a few
// byte times at `baud`, or a quarter of `reply_wait_ms`, the time a reply is
// given to come, whichever is longer; or until a few hundred bytes have gone
// by. A user who allows replies a long time (a slow adapter, a busy virtual
// bus) allows their tails the pauses that come with it.
void wait_for_quiet_line(const BusProtocol& protocol, ComPort* port, std::int32_t baud,
                         std::int32_t reply_wait_ms);

}  // namespace bus_tool
