#include "serial_device.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "open_failure.h"

namespace servo_tap {

SerialDevice::SerialDevice(const std::string& path) : path_(path) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int error = errno;
  if (fd_ >= 0) {
    termios t{};
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      error = errno;
    } else if (!isatty(fd_) || tcgetattr(fd_, &t) != 0) {
      error = ENOTTY;
    } else {
      ioctl(fd_, TIOCEXCL);
      cfmakeraw(&t);
      t.c_cflag |= CLOCAL | CREAD;
      t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | CRTSCTS);
      t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      if (tcsetattr(fd_, TCSANOW, &t) == 0) {
        // What arrived before the tap was there belongs to no host.
        tcflush(fd_, TCIFLUSH);
        return;
      }
      error = errno;
    }
    close(fd_);
    fd_ = -1;
  }
  // In the bus tool's words, and only once this program's own descriptor is
  // closed: a device another process holds is named with that process.
  if (error == EWOULDBLOCK) error = EBUSY;
  char why[512];
  open_failure_describe(path.c_str(), 0, static_cast<std::uint32_t>(error), why, sizeof why);
  throw std::runtime_error(why);
}

SerialDevice::~SerialDevice() {
  close(fd_);
}

}  // namespace servo_tap
