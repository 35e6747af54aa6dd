// One receive as the oracles judge it: what it reported, what the line held
// for it, and what it took off the line.
#pragma once

#include <cstdint>

#include "fuzz_input.h"
#include "scripted_session.h"

namespace fuzz {

struct Receive {
  bool ok;                // the receive's result
  std::uint16_t status;   // the word as the receive left it
  bool has_status;        // false if the caller passed no word
  Bytes taken;            // what the receive took off the line
  const LineBytes& line;  // what the line held, timed from the receive's start
  std::int32_t budget_ms;
  std::int32_t buffer_size;
  double took_ms;   // virtual time the receive took
  bool line_works;  // the line's reads were not refused
};

}  // namespace fuzz
