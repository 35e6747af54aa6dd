// The device the tap stands in front of, opened for this process alone.
#pragma once

#include <string>

namespace servo_tap {

class SerialDevice {
 public:
  // Opens `path` non-blocking, takes it exclusively (an flock, which binds
  // root too, and TIOCEXCL) and sets it raw, 8 data bits, no parity, one stop
  // bit, no flow control. Throws std::runtime_error with the reason in words.
  explicit SerialDevice(const std::string& path);
  ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace servo_tap
