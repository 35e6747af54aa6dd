#include "pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

namespace servo_sim {

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) fail("tcgetattr");
  cfmakeraw(&t);
  if (tcsetattr(fd, TCSANOW, &t) != 0) fail("tcsetattr");
}

void set_descriptor_flags(int fd, bool non_blocking) {
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl");
  if (non_blocking) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
  }
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) fail("openpty");
  try {
    // Programs the bus starts must not inherit the line.
    set_descriptor_flags(master_, true);
    set_descriptor_flags(slave_, false);
    // Raw on the slave from the start, so nothing echoes or is translated
    // before a host opens it and sets the line up itself; raw on the master so
    // the bus reads bytes exactly as the host wrote them.
    make_raw(slave_);
    make_raw(master_);
    char name[PATH_MAX] = {};
    if (const int err = ttyname_r(slave_, name, sizeof name); err != 0) {
      errno = err;
      fail("ttyname_r");
    }
    slave_path_ = name;
  } catch (...) {
    close(master_);
    close(slave_);
    throw;
  }
}

PseudoTerminal::~PseudoTerminal() {
  close(slave_);
  close(master_);
}

}  // namespace servo_sim
