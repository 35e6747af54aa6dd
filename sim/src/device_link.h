// A symbolic link at a path of the user's choosing that points at the device,
// so that scripts and hosts can use a fixed name.
#pragma once

#include <string>

namespace servo_sim {

class DeviceLink {
 public:
  // An existing symbolic link at `path` is replaced; anything else there is
  // left alone and makes this throw std::system_error.
  DeviceLink(std::string path, const std::string& target);
  // Removes the link, unless something else has taken its place meanwhile.
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

 private:
  std::string path_;
  std::string target_;
};

}  // namespace servo_sim
