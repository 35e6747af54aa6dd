// The host's end of the bus: the device opened and set raw as a host library
// does, with sends and time-bounded receives.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class HostLine {
 public:
  explicit HostLine(const std::string& path)
      : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    termios t{};
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~HostLine() {
    if (fd_ >= 0) close(fd_);
  }
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;

  bool ok() const { return fd_ >= 0; }

  // The rate the host's side runs at, which a timed bus reads and follows.
  bool set_rate(speed_t rate) const {
    termios t{};
    return tcgetattr(fd_, &t) == 0 && cfsetspeed(&t, rate) == 0 && tcsetattr(fd_, TCSANOW, &t) == 0;
  }

  void send(const Bytes& bytes) const { (void)!write(fd_, bytes.data(), bytes.size()); }

  // The first bytes to arrive within `ms`, as one read hands them over.
  Bytes receive_some(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return {};
    std::uint8_t buf[512];
    const ssize_t n = read(fd_, buf, sizeof buf);
    return n > 0 ? Bytes(buf, buf + n) : Bytes{};
  }

  // What arrives within `ms`. Once `expected` bytes are in, a short while more
  // is given, so that a reply longer than expected shows.
  Bytes receive(std::size_t expected, int ms) const {
    using Clock = std::chrono::steady_clock;
    Bytes out;
    auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    bool grace = false;
    for (;;) {
      if (!grace && out.size() >= expected) {
        deadline = Clock::now() + std::chrono::milliseconds(50);
        grace = true;
      }
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return out;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return out;
      std::uint8_t buf[512];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return out;
      out.insert(out.end(), buf, buf + n);
    }
  }

 private:
  int fd_;
};
