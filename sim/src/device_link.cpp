/*
 * Makes a symbolic link on construction and removes it on destruction, but only while it still
 * leads to the same target, so a link that now points elsewhere survives.
 */
#include "device_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <system_error>

namespace servo_sim {

namespace {

bool is_symlink(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so one left dangling after its device has gone still counts.
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string link_target(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<std::size_t>(n));
}

}  // namespace

DeviceLink::DeviceLink(std::string path, const std::string& target)
    : path_(std::move(path)), target_(target) {
  // A link left behind by an earlier run that was killed is replaced.
  if (is_symlink(path_)) unlink(path_.c_str());
  if (symlink(target_.c_str(), path_.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "symlink " + path_);
  }
}

DeviceLink::~DeviceLink() {
  if (is_symlink(path_) && link_target(path_) == target_) unlink(path_.c_str());
}

}  // namespace servo_sim
