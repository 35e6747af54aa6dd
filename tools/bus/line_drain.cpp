#include "line_drain.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>

#include <cerrno>
#endif

#include "budget.h"

namespace bus_tool {

void wait_for_line(int line_bytes, std::int32_t baud) {
  const std::int32_t ms = reply_budget(kDrainAllowanceMs, line_bytes, baud);
#if defined(_WIN32)
  Sleep(static_cast<DWORD>(ms));
#else
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
#endif
}

}  // namespace bus_tool
