// The rate the host has set on its side of the line. A pseudo-terminal has no
// speed of its own, but its master sees the settings of the slave, so the bus
// learns the rate a host chose (any rate, not only the standard ones).
#pragma once

#include <cstdint>

namespace servo_sim {

// Bits per second of the slave side as seen through `master`; 0 when it
// cannot be read or the host set B0.
std::uint32_t host_rate(int master);

}  // namespace servo_sim
