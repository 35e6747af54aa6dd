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
      !in_time(plat::read_time_left_ns(handle_))) {
    status_.add(kTimeout);
    return false;
  }
  return true;
}

bool DeadlineRead::rest(std::uint8_t* dst, std::uint32_t size) {
  // Cut toward zero; a deadline already reached still gets one millisecond,
  // so bytes already in the driver's buffer are collected.
  const std::uint32_t within = left_ms_ >= 1.0 ? static_cast<std::uint32_t>(left_ms_) : 1;
  if (!read_part(dst, size, within)) {
    status_.add(kTimeout);
    return false;
  }
  if (!in_time(plat::read_time_left_ns(handle_))) status_.add(kTimeout);
  return true;
}

// A part that ended with time left of its limit (the kernel's count, where
// the platform has one) ended before the deadline: the rest is given that
// time, and the clock is read only where that count is missing or spent.
// So a reply read whole within its budget costs one clock reading, at the
// start.
bool DeadlineRead::in_time(std::int64_t left_ns) {
  if (left_ns > 0) {
    left_ms_ = static_cast<double>(left_ns) / 1e6;
    return true;
  }
  left_ms_ = deadline_ - clock_ms();
  return left_ms_ >= 0.0;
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

}  // namespace core
