// The pseudo-terminal a host opens in place of the device.
#pragma once

#include <cstddef>
#include <string>

namespace servo_tap {

class HostTerminal {
 public:
  // With a link path, a symbolic link there points at the host's device (an
  // older link is replaced; any other file there is an error) until the
  // terminal is closed. Throws std::system_error.
  explicit HostTerminal(const std::string& link_path);
  ~HostTerminal();
  HostTerminal(const HostTerminal&) = delete;
  HostTerminal& operator=(const HostTerminal&) = delete;

  // The tap's end, non-blocking.
  int master() const { return master_; }
  // The device a host opens, e.g. "/dev/pts/4".
  const std::string& path() const { return path_; }

  // Readable when a host has opened or closed the device; take_events()
  // then brings hosts_present() up to date.
  int watch() const { return watch_; }
  void take_events();
  // Whether any host has the device open. True when that cannot be known
  // (the kernel's queue of events overflowed).
  bool hosts_present() const { return !counted_ || hosts_ > 0; }

  // The bytes written to the host that no host has read yet, as far as the
  // line's own buffer tells.
  std::size_t unread() const;
  // Takes those bytes out of the host's line and returns how many there
  // were, so that no host reads them later.
  std::size_t discard_unread();

 private:
  int master_ = -1;
  // Held open by the tap itself, so that a host that closes the device and
  // opens it again finds the same line, and the tap's end never reads a
  // hang-up in between.
  int slave_ = -1;
  // An inotify watch on the device for the hosts' opens and closes; the
  // tap's own open came before it, so it counts hosts alone.
  int watch_ = -1;
  int hosts_ = 0;
  bool counted_ = true;
  std::string path_;
  std::string link_;
};

}  // namespace servo_tap
