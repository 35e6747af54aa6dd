// A pseudo-terminal pair for tests: the slave's path is the device a library
// opens; the test plays the far end on the master.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
    // Raw from the start, so nothing echoes before the library sets the line up.
    termios t;
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~Pty() {
    close_master();
    if (slave_ >= 0) close(slave_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }

  // The far end goes away, as an unplugged adapter does.
  void close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  void send(const std::vector<std::uint8_t>& bytes) const {
    (void)!::write(master_, bytes.data(), bytes.size());
  }

  // What reached the far end within `ms`.
  std::vector<std::uint8_t> receive(int ms, std::size_t at_most = 4096) const {
    std::vector<std::uint8_t> out;
    pollfd p{master_, POLLIN, 0};
    while (out.size() < at_most && poll(&p, 1, ms) == 1 && (p.revents & POLLIN) != 0) {
      std::uint8_t buf[512];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
      ms = 20;  // after the first bytes, only collect what follows closely
    }
    return out;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};
