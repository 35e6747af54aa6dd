// How long the tool waits for a reply when the user gives no --timeout: a
// fixed allowance plus the time the request and its reply take on the line,
// so that slow rates get their due.
#pragma once

#include <cstdint>

namespace bus_tool {

// Per ping of a scan: short, since most IDs of a scan do not answer.
inline constexpr std::int32_t kScanAllowanceMs = 15;
// Per ping, read or write of one servo.
inline constexpr std::int32_t kRequestAllowanceMs = 100;

// allowance + the milliseconds `line_bytes` take at `baud`, ten bits a byte,
// rounded up.
std::int32_t default_budget(std::int32_t allowance_ms, int line_bytes, std::int32_t baud);

}  // namespace bus_tool
