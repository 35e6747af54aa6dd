#include "host_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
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
    // Both ends non-blocking: the tap never waits on the host's line. The
    // tap's own slave descriptor is its own open, so the host's is unchanged.
    for (const int fd : {master_, slave_}) {
      const int flags = fcntl(fd, F_GETFL);
      if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
    }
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
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch_ < 0) fail("inotify_init1");
    if (inotify_add_watch(watch_, path_.c_str(), IN_OPEN | IN_CLOSE) < 0)
      fail("inotify_add_watch " + path_);
    if (!link_path.empty()) {
      // A link left behind by an earlier run that was killed is replaced.
      if (is_symlink(link_path)) unlink(link_path.c_str());
      if (symlink(path_.c_str(), link_path.c_str()) != 0) fail("symlink " + link_path);
      link_ = link_path;
    }
  } catch (...) {
    if (watch_ >= 0) close(watch_);
    close(master_);
    close(slave_);
    throw;
  }
}

void HostTerminal::take_events() {
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(watch_, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buf + at);
      if ((event->mask & IN_OPEN) != 0) ++hosts_;
      if ((event->mask & IN_CLOSE) != 0 && hosts_ > 0) --hosts_;
      // Events were lost, or the watch is gone: the count means nothing now.
      if ((event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) != 0) counted_ = false;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

std::size_t HostTerminal::unread() const {
  int n = 0;
  return ioctl(slave_, FIONREAD, &n) == 0 && n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t HostTerminal::discard_unread() {
  std::size_t count = 0;
  char buf[4096];
  for (ssize_t n; (n = read(slave_, buf, sizeof buf)) > 0;) count += static_cast<std::size_t>(n);
  // A host may have set its line to canonical mode, where a line not yet
  // ended cannot be read: flushed, it is gone as well.
  if (const std::size_t left = unread(); left > 0) {
    count += left;
    tcflush(slave_, TCIFLUSH);
  }
  return count;
}

HostTerminal::~HostTerminal() {
  if (!link_.empty() && is_symlink(link_) && link_target(link_) == path_) unlink(link_.c_str());
  close(watch_);
  // The host reads a hang-up once the master is closed.
  close(slave_);
  close(master_);
}

}  // namespace servo_tap
