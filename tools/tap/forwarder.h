// Moves bytes between the host's pseudo-terminal and the device, both ways,
// and carries the host's rate changes over to the device.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "host_terminal.h"
#include "trace_event.h"

namespace servo_tap {

// Told of every chunk as it is forwarded, on the forwarding thread.
class ForwardObserver {
 public:
  virtual ~ForwardObserver() = default;
  virtual void chunk(servo_trace::Direction direction, std::span<const std::uint8_t> bytes,
                     std::uint64_t time_us) = 0;
  virtual void rate(std::uint32_t baud, std::uint64_t time_us) = 0;
  // Bytes from the device that the host did not take (see HostBacklog).
  virtual void dropped(std::uint64_t count, std::uint64_t time_us) = 0;
  // Called before each wait: writes out what is due, and returns how long the
  // wait may last before it is called again, in milliseconds (-1: no limit).
  virtual int idle(std::uint64_t now_us) = 0;
};

struct ForwardEnd {
  enum class Why { kStopped, kDeviceGone, kFailed };
  Why why = Why::kStopped;
  std::string message;  // kDeviceGone and kFailed: what happened, in words
};

// Forwards until `stop_fd` becomes readable (a signalfd) or the device goes
// away. One wake-up per chunk: the thread sleeps in poll() on both lines and
// moves each chunk straight from one read into one write. The host's
// direction may wait for the device; the device's never waits for the host.
ForwardEnd forward(HostTerminal& host, int device_fd, int stop_fd, ForwardObserver& observer);

}  // namespace servo_tap
