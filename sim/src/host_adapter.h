// The adapter between the host's receiver and the host: it takes each byte as
// the receiver has it (HostUart) and decides when the host gets it, by the
// rules of the kind of adapter (servo_sim/adapter.h). Times are nanoseconds
// on the bus's own clock.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "servo_sim/adapter.h"

namespace servo_sim {

struct Handover {
  double at_ns = 0;
  HandoverCause cause = HandoverCause::kByte;
  std::vector<std::uint8_t> bytes;
};

class HostAdapter {
 public:
  explicit HostAdapter(const Adapter& adapter = {}) : adapter_(adapter) {}

  // Bytes whose stop bits ended at `ends_ns` (one time per byte, in order,
  // none before the last take()).
  void receive(std::span<const std::uint8_t> bytes, std::span<const double> ends_ns);

  // When the next run of bytes received so far goes to the host, one
  // character taking `char_ns` at the host's rate; none while nothing waits.
  // A byte still to come may change it: a UART's timeout starts again.
  std::optional<double> next_handover(double char_ns) const;

  // Every run handed over by `now_ns`, in order. Byte-paced, everything
  // received comes in one run.
  std::vector<Handover> take(double now_ns, double char_ns);

  bool holding() const { return !held_.empty(); }

 private:
  struct Held {
    std::uint8_t byte;
    double end_ns;
  };
  // The next run to go, if any bytes wait: when, why and how many.
  struct Next {
    double at_ns;
    HandoverCause cause;
    std::size_t count;
  };
  std::optional<Next> next(double char_ns) const;

  Adapter adapter_;
  std::deque<Held> held_;
  // USB: when the latency timer last started, with the last packet sent.
  double timer_start_ns_ = 0;
};

}  // namespace servo_sim
