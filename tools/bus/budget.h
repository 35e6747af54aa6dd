// How long the tool waits for a reply: an allowance for the servo (the
// user's --timeout, or a default) plus the time the request and its reply take
// on the line, so that slow rates get their due and one --timeout means the
// same at every rate of a scan.
#pragma once

#include <cstdint>
#include <optional>

namespace bus_tool {

// Per ping of a scan: short, since most IDs of a scan do not answer.
inline constexpr std::int32_t kScanAllowanceMs = 15;
// Per ping, read or write of one servo.
inline constexpr std::int32_t kRequestAllowanceMs = 100;

// allowance + the milliseconds `line_bytes` take at `baud`, ten bits a byte,
// rounded up.
std::int32_t reply_budget(std::int32_t allowance_ms, int line_bytes, std::int32_t baud);

// The user's allowance if given, else `fallback_ms`; the line time added.
inline std::int32_t reply_budget(std::optional<std::int32_t> given_ms, std::int32_t fallback_ms,
                                 int line_bytes, std::int32_t baud) {
  return reply_budget(given_ms.value_or(fallback_ms), line_bytes, baud);
}

}  // namespace bus_tool
