#include "host_rate.h"

// termios2 carries the rate as a number; <termios.h> must not be included
// beside it.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace servo_sim {

std::uint32_t host_rate(int master) {
  termios2 t{};
  if (ioctl(master, TCGETS2, &t) != 0) return 0;
  // The kernel keeps c_ospeed as a number for every way of setting the rate,
  // the old B-constants included.
  return t.c_ospeed;
}

}  // namespace servo_sim
