#include "line_rate.h"

#include <asm/termbits.h>  // termios2; <termios.h> must not be included with it
#include <sys/ioctl.h>

#include <cerrno>

namespace servo_tap {

std::uint32_t line_rate(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}

bool set_line_rate(int fd, std::uint32_t baud) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ospeed = baud;
  t.c_ispeed = baud;
  // TCSETSW2: after the output queued so far has drained.
  int r;
  do {
    r = ioctl(fd, TCSETSW2, &t);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

}  // namespace servo_tap
