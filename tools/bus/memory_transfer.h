// A span of a servo's memory read or written in as many requests as the
// protocol's length limits need, each with its own reply budget.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bus_protocol.h"

namespace bus_tool {

struct Transfer {
  bool ok = true;
  // The failed request's status word, or the last one's (a servo's own
  // status bits ride on a success too).
  std::uint16_t status = 0;
  // The address of the request that failed.
  int failed_at = 0;
  // Requests that went out.
  int requests = 0;
};

struct MemoryRead : Transfer {
  std::vector<std::uint8_t> bytes;
};

// The line the requests go on: the open port, at its rate, with the user's
// allowance for the servo (none: the tool's default for one request).
struct Line {
  const BusProtocol& protocol;
  ComPort* port;
  std::int32_t baud;
  std::optional<std::int32_t> timeout_ms;
};

// Bytes `begin` to `end` (not included) of servo `id`; stops at the first
// request that fails.
MemoryRead read_memory(const Line& line, std::uint8_t id, int begin, int end);

// `bytes` to servo `id` from `address`; stops at the first request that fails.
Transfer write_memory(const Line& line, std::uint8_t id, int address,
                      std::span<const std::uint8_t> bytes);

}  // namespace bus_tool
