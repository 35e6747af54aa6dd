// A read without a deadline waits for good on a reply that never comes. The
// minimal clients have none by design; this guard keeps the benchmark from
// hanging on them all the same. While it lives, a timer interrupts the
// calling thread `after` its start and every second from then on, so that a
// read stuck on a lost reply fails (EINTR), its batch ends and counts the
// failure. A batch that ends in time never sees the timer.
#pragma once

#include <time.h>

#include <chrono>

namespace bench {

class ReadGuard {
 public:
  explicit ReadGuard(std::chrono::seconds after);
  ~ReadGuard();
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

 private:
  timer_t timer_{};
  bool armed_ = false;
};

}  // namespace bench
