#include "quiet_line.h"

#include <algorithm>
#include <array>

#include "budget.h"

namespace bus_tool {

namespace {

// Quiet means no byte for this long plus four byte times.
constexpr std::int32_t kQuietMs = 2;
constexpr int kQuietBytes = 4;
// A line that keeps talking longer than this is not settling: give up.
constexpr int kMostReads = 64;

}  // namespace

void wait_for_quiet_line(const BusProtocol& protocol, ComPort* port, std::int32_t baud,
                         std::int32_t reply_wait_ms) {
  const std::int32_t quiet = std::max(reply_budget(kQuietMs, kQuietBytes, baud), reply_wait_ms / 4);
  std::array<std::uint8_t, 256> scratch{};
  for (int i = 0; i < kMostReads; ++i) {
    std::int32_t received = 0;
    std::uint16_t status = 0;
    protocol.receive(port, scratch.data(), static_cast<std::int32_t>(scratch.size()), &received,
                     quiet, &status);
    if (received == 0) return;
  }
}

}  // namespace bus_tool
