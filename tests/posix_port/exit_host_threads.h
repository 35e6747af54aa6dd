// The body of a host that returns from main while its other threads are
// inside calls of a library: one blocked in a long receive, or several
// sending and receiving without pause. Shared by the host that loads the
// library with dlopen() and the hosts linked against it.
#pragma once

#include <cstdint>

struct ComPort;

namespace exit_host {

struct Calls {
  ComPort* (*open)(const char*, std::int32_t);
  bool (*tx)(ComPort*, std::uint8_t, std::uint8_t, const std::uint8_t*, std::int32_t,
             std::uint16_t*);
  bool (*rx)(ComPort*, std::uint8_t*, std::int32_t, std::int32_t*, std::int32_t, std::uint16_t*);
};

// The blocked thread's receive waits this long: an exit that waited for it
// would take as long.
inline constexpr std::int32_t kBlockedBudgetMs = 5000;

// Opens `device` (null: a pseudo-terminal of its own, whose far end takes
// whatever is sent) at `rate`, starts the threads and returns main's exit
// status after 200 ms: 0, or the step that failed.
int run(const Calls& calls, bool busy, const char* device, std::int32_t rate);

}  // namespace exit_host
