/*
 * Adds the line time to the allowance: 14 bytes at 115200 baud are 140000 / 115200, rounded up to
 * 2 ms.
 */
#include "budget.h"

namespace bus_tool {

std::int32_t reply_budget(std::int32_t allowance_ms, int line_bytes, std::int32_t baud) {
  // Widened first, so the product cannot overflow 32 bits.
  const std::int64_t bits_ms = std::int64_t{line_bytes} * 10 * 1000;
  const std::int64_t line_ms = (bits_ms + baud - 1) / baud;
  return static_cast<std::int32_t>(allowance_ms + line_ms);
}

}  // namespace bus_tool
