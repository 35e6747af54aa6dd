#include "forwarder.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "line_rate.h"

namespace servo_tap {

namespace {

using servo_trace::Direction;

// What the kernel hands over at one wake-up; a servo packet is at most a few
// hundred bytes.
constexpr std::size_t kChunkBytes = 4096;

enum class Moved { kOk, kStopped, kDeviceGone };

std::uint64_t now_us(std::chrono::steady_clock::time_point start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
}

// Writes all of `bytes`, waiting in poll() while the other side's buffer is
// full.
Moved write_all(int fd, const std::uint8_t* bytes, std::size_t size, int stop_fd,
                bool fd_is_device) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return fd_is_device ? Moved::kDeviceGone : Moved::kOk;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return Moved::kStopped;
    if (fds[1].revents != 0) return Moved::kStopped;
    if (fd_is_device && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
      return Moved::kDeviceGone;
  }
  return Moved::kOk;
}

}  // namespace

ForwardEnd forward(int host_fd, int device_fd, int stop_fd, ForwardObserver& observer) {
  const auto start = std::chrono::steady_clock::now();
  std::uint8_t buf[kChunkBytes];
  // The rate last carried over to the device; 0 until the host's first bytes.
  std::uint32_t device_rate = 0;
  const auto gone = [] { return ForwardEnd{ForwardEnd::Why::kDeviceGone, "the device went away"}; };

  for (;;) {
    const int wait_ms = observer.idle();
    pollfd fds[3] = {{host_fd, POLLIN, 0}, {device_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 3, wait_ms) < 0) {
      if (errno == EINTR) continue;
      return {ForwardEnd::Why::kFailed, std::string("poll: ") + std::strerror(errno)};
    }
    if (fds[2].revents != 0) return {};

    if ((fds[0].revents & POLLIN) != 0) {
      const ssize_t n = read(host_fd, buf, sizeof buf);
      if (n > 0) {
        const std::uint64_t t = now_us(start);
        // A new rate reaches the device before the bytes sent at it.
        const std::uint32_t host_rate = line_rate(host_fd);
        if (host_rate != 0 && host_rate != device_rate) {
          if (!set_line_rate(device_fd, host_rate)) {
            std::fprintf(stderr, "servo-tap: the device refused %u baud: %s\n", host_rate,
                         std::strerror(errno));
          }
          device_rate = host_rate;
          observer.rate(host_rate, t);
        }
        const Moved moved = write_all(device_fd, buf, static_cast<std::size_t>(n), stop_fd, true);
        observer.chunk(Direction::kFromHost, std::span(buf, static_cast<std::size_t>(n)), t);
        if (moved == Moved::kStopped) return {};
        if (moved == Moved::kDeviceGone) return gone();
      }
      // The tap holds the host's line open itself, so its end never reads a
      // hang-up while a host comes and goes; a read that fails is left to
      // the next wake-up.
    } else if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      // Nothing to read and yet woken at once every time: going on would
      // spin.
      return {ForwardEnd::Why::kFailed, "the host's terminal failed"};
    }

    if (fds[1].revents != 0) {
      const ssize_t n = read(device_fd, buf, sizeof buf);
      if (n > 0) {
        const std::uint64_t t = now_us(start);
        const Moved moved = write_all(host_fd, buf, static_cast<std::size_t>(n), stop_fd, false);
        observer.chunk(Direction::kFromBus, std::span(buf, static_cast<std::size_t>(n)), t);
        if (moved == Moved::kStopped) return {};
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of file, EIO (a pseudo-terminal whose other end closed), or
        // ENODEV and the like (an adapter pulled out).
        return gone();
      }
    }
  }
}

}  // namespace servo_tap
