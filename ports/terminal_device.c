/* Whether a device is a terminal, from the kernel's list of terminal
   drivers and the device's numbers. */
#include "terminal_device.h"

#include <asm/termbits.h> /* termios2; <termios.h> must not be included with it */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

/* Each line: name, device path, major number, minors ("64" or "0-1048575"),
   type. */
int terminal_device_listed(const char* drivers, unsigned major, unsigned minor) {
  for (const char* line = drivers; line != NULL && *line != '\0';) {
    const char* end = strchr(line, '\n');
    char text[256];
    const size_t n = end == NULL ? strlen(line) : (size_t)(end - line);
    if (n < sizeof text) {
      memcpy(text, line, n);
      text[n] = '\0';
      unsigned listed_major = 0, first = 0, last = 0;
      const int got = sscanf(text, "%*s %*s %u %u-%u", &listed_major, &first, &last);
      if (got == 2) last = first;
      if (got >= 2 && listed_major == major && first <= minor && minor <= last) return 1;
    }
    line = end == NULL ? NULL : end + 1;
  }
  return 0;
}

int terminal_device_is_other_character_device(const char* device) {
  struct stat st;
  if (device == NULL || stat(device, &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  FILE* file = fopen("/proc/tty/drivers", "re");
  if (file == NULL) return 0;
  /* A few dozen lines at most. A list that does not fit is not trusted: the
     error then keeps its own meaning. */
  char drivers[16384];
  const size_t n = fread(drivers, 1, sizeof drivers - 1, file);
  const int complete = feof(file);
  fclose(file);
  drivers[n] = '\0';
  if (n == 0 || !complete) return 0;
  return !terminal_device_listed(drivers, major(st.st_rdev), minor(st.st_rdev));
}

long terminal_device_rate_applied(const char* device, long baud) {
  if (device == NULL || baud <= 0) return 0;
  const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  long applied = 0;
  struct termios2 was;
  if (ioctl(fd, TCGETS2, &was) == 0) {
    struct termios2 asked = was;
    asked.c_cflag &= ~(tcflag_t)(CBAUD | CIBAUD);
    asked.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    asked.c_ispeed = (speed_t)baud;
    asked.c_ospeed = (speed_t)baud;
    struct termios2 now;
    if (ioctl(fd, TCSETS2, &asked) == 0 && ioctl(fd, TCGETS2, &now) == 0) {
      applied = (long)now.c_ospeed;
    }
    ioctl(fd, TCSETS2, &was);
  }
  close(fd);
  return applied;
}
