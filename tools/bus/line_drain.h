// Waiting for a packet that awaits no answer to leave the line. A write call
// returns once the OS has the bytes, not once they are sent, and closing a
// port discards what is still queued: a broadcast write followed at once by
// the close could be lost without a trace.
#pragma once

#include <cstdint>

namespace bus_tool {

// Allowance over the bytes' own time for the driver and adapter to pass them
// on (a USB adapter's latency timer alone can hold bytes for 16 ms).
inline constexpr std::int32_t kDrainAllowanceMs = 20;

// Sleeps for the time `line_bytes` take at `baud`, ten bits a byte, rounded
// up, plus kDrainAllowanceMs.
void wait_for_line(int line_bytes, std::int32_t baud);

}  // namespace bus_tool
