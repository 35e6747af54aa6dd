#include "host_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

namespace servo_tap {

namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

bool is_symlink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string link_target(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

void make_raw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) fail("tcgetattr");
  cfmakeraw(&t);
  if (tcsetattr(fd, TCSANOW, &t) != 0) fail("tcsetattr");
}

}  // namespace

HostTerminal::HostTerminal(const std::string& link_path) {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) fail("openpty");
  try {
    if (fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 || fcntl(slave_, F_SETFD, FD_CLOEXEC) != 0)
      fail("fcntl");
    const int flags = fcntl(master_, F_GETFL);
    if (flags == -1 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
    // Raw from the start: nothing echoes or is translated before a host
    // opens the line and sets it up itself.
    make_raw(slave_);
    make_raw(master_);
    char name[PATH_MAX] = {};
    if (const int err = ttyname_r(slave_, name, sizeof name); err != 0) {
      errno = err;
      fail("ttyname_r");
    }
    path_ = name;
    if (!link_path.empty()) {
      // A link left behind by an earlier run that was killed is replaced.
      if (is_symlink(link_path)) unlink(link_path.c_str());
      if (symlink(path_.c_str(), link_path.c_str()) != 0) fail("symlink " + link_path);
      link_ = link_path;
    }
  } catch (...) {
    close(master_);
    close(slave_);
    throw;
  }
}

HostTerminal::~HostTerminal() {
  if (!link_.empty() && is_symlink(link_) && link_target(link_) == path_) unlink(link_.c_str());
  // The host reads a hang-up once the master is closed.
  close(slave_);
  close(master_);
}

}  // namespace servo_tap
