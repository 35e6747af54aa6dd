// The pseudo-terminal a host opens in place of the device.
#pragma once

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

 private:
  int master_ = -1;
  // Held open by the tap itself, so that a host that closes the device and
  // opens it again finds the same line, and the tap's end never reads a
  // hang-up in between.
  int slave_ = -1;
  std::string path_;
  std::string link_;
};

}  // namespace servo_tap
