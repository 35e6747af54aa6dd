#include "deadline_read.h"

#include "clock.h"
#include "platform.h"
#include "timeouts.h"

namespace core {

DeadlineRead::DeadlineRead(const ComPort& port, std::int32_t budget_ms, Status& status)
    : handle_(port.handle),
      budget_ms_(budget_ms),
      status_(status),
      deadline_(clock_ms() + static_cast<double>(budget_ms)) {}

bool DeadlineRead::first_part(std::uint8_t* dst, std::uint32_t size) {
  if (budget_ms_ <= 0 || !read_part(dst, size, static_cast<std::uint32_t>(budget_ms_)) ||
      past_deadline()) {
    status_.add(kTimeout);
    return false;
  }
  return true;
}

bool DeadlineRead::rest(std::uint8_t* dst, std::uint32_t size) {
  const double left = deadline_ - clock_ms();
  // Cut toward zero; a deadline already reached still gets one millisecond,
  // so bytes already in the driver's buffer are collected.
  const std::uint32_t within = left >= 1.0 ? static_cast<std::uint32_t>(left) : 1;
  if (!read_part(dst, size, within)) {
    status_.add(kTimeout);
    return false;
  }
  if (past_deadline()) status_.add(kTimeout);
  return true;
}

bool DeadlineRead::read_part(std::uint8_t* dst, std::uint32_t size, std::uint32_t within_ms) {
  // If the limit cannot be set, the read would run on the last one set, which
  // may be no limit at all: treat it as a read that did not come.
  if (!plat::set_timeouts(handle_, read_within(within_ms))) return false;
  std::uint32_t got = 0;
  const bool ok = plat::read(handle_, dst, size, &got);
  received_ += static_cast<std::int32_t>(got);
  return ok && got == size;
}

bool DeadlineRead::past_deadline() const {
  return clock_ms() > deadline_;
}

}  // namespace core
