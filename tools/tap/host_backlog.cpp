#include "host_backlog.h"

#include <unistd.h>

namespace servo_tap {

std::uint64_t HostBacklog::deliver(std::span<const std::uint8_t> bytes, std::uint64_t now_us) {
  // A closed serial port does not keep what the line carried meanwhile.
  if (!host_.hosts_present()) return bytes.size();
  const ssize_t n = write(host_.master(), bytes.data(), bytes.size());
  // Whatever did not fit (EAGAIN: none of it) waits nowhere.
  const std::size_t written = n > 0 ? static_cast<std::size_t>(n) : 0;
  if (written > 0 && !waiting_since_) waiting_since_ = now_us;
  return bytes.size() - written;
}

std::uint64_t HostBacklog::check(std::uint64_t now_us) {
  if (!waiting_since_) return 0;
  if (host_.unread() == 0) {
    // The host took all it was given.
    waiting_since_.reset();
    return 0;
  }
  if (host_.hosts_present() && now_us < *waiting_since_ + kStaleAfterUs) return 0;
  waiting_since_.reset();
  return host_.discard_unread();
}

std::optional<std::uint64_t> HostBacklog::due_us() const {
  if (!waiting_since_) return std::nullopt;
  return *waiting_since_ + kStaleAfterUs;
}

}  // namespace servo_tap
