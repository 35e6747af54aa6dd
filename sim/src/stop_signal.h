// Wakes the bus thread out of any wait: a poll() for host bytes, a fault's
// delay or a write to a full line. Raised once, it stays raised.
#pragma once

namespace servo_sim {

class StopSignal {
 public:
  StopSignal();  // throws std::system_error
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void raise();
  // Readable once raised; for the poll() sets of the waiting thread.
  int fd() const { return fd_; }
  // Waits up to `ms` milliseconds; true if raised.
  bool wait_for(int ms) const;

 private:
  int fd_ = -1;
};

}  // namespace servo_sim
