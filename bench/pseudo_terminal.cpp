/*
 * Opens a pseudo-terminal's master and hands out raw slaves; master_ stays -1 unless the slave was
 * also unlocked and named, so ok() covers all of it.
 */
#include "pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace bench {

PseudoTerminal::PseudoTerminal() {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, device_, sizeof device_) != 0) {
    close(fd);
    return;
  }
  master_ = fd;
}

int PseudoTerminal::open_raw_slave() const {
  const int fd = open(device_, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t;
  // Raw mode stops the terminal layer from echoing or translating bytes.
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  return fd;
}

PseudoTerminal::~PseudoTerminal() {
  if (master_ >= 0) close(master_);
}

}  // namespace bench
