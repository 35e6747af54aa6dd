// The two-part timed read every receive is made of: a fixed-size first part
// from which the receive learns the size of the rest, then the rest, both
// within one budget measured from the start of the first part.
#pragma once

#include <cstdint>

#include "com_port.h"
#include "status.h"

namespace core {

class DeadlineRead {
 public:
  // Starts the clock. Construct it with the packet lock already held, so that
  // time spent waiting for the lock is not charged to the budget.
  DeadlineRead(const ComPort& port, std::int32_t budget_ms, Status& status);

  // Fails, adding Timeout, when the read fails or comes short, or when the
  // part came whole but after the deadline. A budget of 0 or less fails at
  // once without reading: it could only mean no limit or an endless wait.
  bool first_part(std::uint8_t* dst, std::uint32_t size);

  // Reads with the time left, never less than 1 ms. A failed or short read
  // adds Timeout and fails; a whole rest that came late adds Timeout as a mark
  // and succeeds.
  bool rest(std::uint8_t* dst, std::uint32_t size);

  // Bytes delivered by both parts so far.
  std::int32_t received() const { return received_; }

 private:
  bool read_part(std::uint8_t* dst, std::uint32_t size, std::uint32_t within_ms);
  // Whether the part just read ended by the deadline; keeps the time left.
  bool in_time(std::int64_t read_left_ns);

  plat::Handle handle_;
  std::int32_t budget_ms_;
  Status& status_;
  double deadline_;
  // The time left after the first part, for the rest.
  double left_ms_ = 0.0;
  std::int32_t received_ = 0;
};

}  // namespace core
