// The time a poll() may wait, in milliseconds, -1 standing for no limit, as
// the forwarder and its observer both work it out from their deadlines.
#pragma once

#include <cstdint>

namespace servo_tap {

// The sooner of two waits.
inline int sooner(int a_ms, int b_ms) {
  if (a_ms < 0) return b_ms;
  if (b_ms < 0) return a_ms;
  return a_ms < b_ms ? a_ms : b_ms;
}

// From `now_us` to `due_us`, rounded up so that the wait never ends early.
inline int wait_until(std::uint64_t due_us, std::uint64_t now_us) {
  return due_us <= now_us ? 0 : static_cast<int>((due_us - now_us + 999) / 1000);
}

}  // namespace servo_tap
