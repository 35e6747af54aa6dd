// How long an output flush waits for bytes a write has handed to the driver.
//
// On Linux a write returns once the tty holds its bytes, before they are on
// the line, and a flush then drops what has not gone yet. So a flush first
// waits, but only for what can still be on its way:
//   - bytes a reply has proven received are not waited for (a servo answers
//     once it has the whole request);
//   - of the others, only what can still be on its way: what the driver
//     reports queued and what the device's own transmit buffer may hold (a
//     UART's FIFO, an adapter's chip), at the rate the driver applied, plus
//     an allowance for the tty layer and the adapter.
// The wait is not a running total of every write since the open: devices
// that take bytes faster than the line's rate (pseudo-terminals, USB CDC,
// network bridges) are done long before such a total. Nor does a write read
// the clock to keep one: that costs a system call on machines whose clock
// the C library cannot read by itself.
#pragma once

#include <cstdint>

namespace core {

// Beyond what can still be queued, what the tty layer and a driver may take
// to pass bytes on (a pseudo-terminal's far end gets them from a kernel
// worker that a loaded machine may run late; an adapter takes them a USB
// frame at a time).
inline constexpr std::int64_t kLeaveAllowanceNs = 20 * 1000000LL;

// An adapter whose driver does not say how much its chip buffers: common USB
// serial chips hold 128 to 512 bytes for sending.
inline constexpr std::uint32_t kAdapterFifoBytes = 256;

struct LineNow {
  std::int64_t now_ns = 0;
  // What the driver reports still queued for sending.
  std::uint32_t queued = 0;
  // What the device itself may hold beyond that: 0 on a pseudo-terminal.
  std::uint32_t fifo_bytes = 0;
  // One byte's time at the applied rate.
  std::int64_t byte_ns = 0;
};

// The time until which a flush must wait for the `unproven` bytes written
// since the far end last proved it had all of them; line.now_ns for no wait.
inline std::int64_t written_bytes_gone_by(std::uint32_t unproven, const LineNow& line) {
  if (unproven == 0) return line.now_ns;
  // What is neither queued nor sent can only be in the device's own buffer.
  const std::uint32_t beyond = unproven > line.queued ? unproven - line.queued : 0;
  const std::int64_t held = beyond < line.fifo_bytes ? beyond : line.fifo_bytes;
  return line.now_ns + (static_cast<std::int64_t>(line.queued) + held) * line.byte_ns +
         kLeaveAllowanceNs;
}

}  // namespace core
