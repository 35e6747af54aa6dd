// The fastest a control loop can run through an adapter, from the adapter's
// own rules (servo_sim/adapter.h) and the bytes on the line, with a host that
// takes no time at all: each request goes out the moment the previous reply
// is whole in the host's hands, the cycle's synchronised write just before
// its first read.
#pragma once

#include <cstddef>

#include "servo_sim/adapter.h"

namespace bench {

struct LoopBytes {
  std::size_t reads = 0;    // word reads a cycle
  std::size_t request = 0;  // bytes of each read's request
  std::size_t reply = 0;    // bytes of each reply
  std::size_t sync = 0;     // bytes of the cycle's synchronised write
  double turnaround_us = 0;
};

// Microseconds a cycle takes at best at `baud`.
double ceiling_cycle_us(const servo_sim::Adapter& adapter, int baud, const LoopBytes& loop);

}  // namespace bench
