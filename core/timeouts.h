// The read and write time limits the core sets on a port.
#pragma once

#include <cstdint>

#include "platform.h"

namespace core {

// Set at open: no time limit on reads or writes until a receive sets its own.
inline constexpr plat::Timeouts kNoTimeLimit{};

// A receive's part: the read ends at its count or `ms` after it began. Writes
// keep no time limit.
constexpr plat::Timeouts read_within(std::uint32_t ms) {
  plat::Timeouts t{};
  t.read_total_constant = ms;
  return t;
}

}  // namespace core
