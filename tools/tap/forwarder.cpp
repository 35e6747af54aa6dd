#include "forwarder.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host_backlog.h"
#include "line_rate.h"
#include "poll_wait.h"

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

// Writes all of `bytes` to the device, waiting in poll() while its buffer is
// full.
Moved write_all(int fd, const std::uint8_t* bytes, std::size_t size, int stop_fd) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n > 0) {
      bytes += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Moved::kDeviceGone;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return Moved::kStopped;
    if (fds[1].revents != 0) return Moved::kStopped;
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return Moved::kDeviceGone;
  }
  return Moved::kOk;
}

}  // namespace

ForwardEnd forward(HostTerminal& host, int device_fd, int stop_fd, ForwardObserver& observer) {
  const auto start = std::chrono::steady_clock::now();
  const int host_fd = host.master();
  HostBacklog backlog(host);
  std::uint8_t buf[kChunkBytes];
  // The rate last carried over to the device; 0 until the host's first bytes.
  std::uint32_t device_rate = 0;
  const auto gone = [] { return ForwardEnd{ForwardEnd::Why::kDeviceGone, "the device went away"}; };
  const auto check_backlog = [&] {
    const std::uint64_t t = now_us(start);
    if (const std::uint64_t dropped = backlog.check(t); dropped > 0) observer.dropped(dropped, t);
    return t;
  };

  for (;;) {
    const std::uint64_t t = check_backlog();
    int wait_ms = observer.idle(t);
    if (const auto due = backlog.due_us()) wait_ms = sooner(wait_ms, wait_until(*due, t));
    pollfd fds[4] = {{host_fd, POLLIN, 0},
                     {device_fd, POLLIN, 0},
                     {stop_fd, POLLIN, 0},
                     {host.watch(), POLLIN, 0}};
    if (poll(fds, 4, wait_ms) < 0) {
      if (errno == EINTR) continue;
      return {ForwardEnd::Why::kFailed, std::string("poll: ") + std::strerror(errno)};
    }
    if (fds[2].revents != 0) return {};
    // Hosts that came or went are counted before any byte moves, so that
    // what waited for a host that has gone is dropped before a new one
    // reads.
    if (fds[3].revents != 0) {
      host.take_events();
      check_backlog();
    }

    if ((fds[0].revents & POLLIN) != 0) {
      const ssize_t n = read(host_fd, buf, sizeof buf);
      if (n > 0) {
        const std::uint64_t at = now_us(start);
        // A new rate reaches the device before the bytes sent at it.
        const std::uint32_t host_rate = line_rate(host_fd);
        if (host_rate != 0 && host_rate != device_rate) {
          if (!set_line_rate(device_fd, host_rate)) {
            std::fprintf(stderr, "servo-tap: the device refused %u baud: %s\n", host_rate,
                         std::strerror(errno));
          }
          device_rate = host_rate;
          observer.rate(host_rate, at);
        }
        const Moved moved = write_all(device_fd, buf, static_cast<std::size_t>(n), stop_fd);
        observer.chunk(Direction::kFromHost, std::span(buf, static_cast<std::size_t>(n)), at);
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
        // What the host left from before is judged before more joins it.
        const std::uint64_t at = check_backlog();
        const auto bytes = std::span(buf, static_cast<std::size_t>(n));
        const std::uint64_t dropped = backlog.deliver(bytes, at);
        observer.chunk(Direction::kFromBus, bytes, at);
        if (dropped > 0) observer.dropped(dropped, at);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // End of file, EIO (a pseudo-terminal whose other end closed), or
        // ENODEV and the like (an adapter pulled out).
        return gone();
      }
    }
  }
}

}  // namespace servo_tap
