#include "stop_signal.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace servo_sim {

StopSignal::StopSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
}

StopSignal::~StopSignal() {
  close(fd_);
}

void StopSignal::raise() {
  const std::uint64_t one = 1;
  // The counter only fails to take a write when it is already near overflow,
  // which means it is raised.
  (void)!write(fd_, &one, sizeof one);
}

bool StopSignal::wait_for(int ms) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd_, POLLIN, 0};
    const int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (r > 0) return true;
    // A signal cuts the wait short; the rest of it is still owed.
    if (r == 0 || errno != EINTR) return false;
  }
}

}  // namespace servo_sim
