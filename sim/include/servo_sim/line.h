// How the bus's line behaves in time: whether bytes take their time at the
// host's rate, how long a servo waits before it answers, whether the host's
// own bytes come back, and what a servo at another rate makes of a request.
#pragma once

#include <chrono>

#include "servo_sim/adapter.h"

namespace servo_sim {

enum class Mismatch {
  // A servo at another rate than the host's hears nothing and stays silent.
  kSilent,
  // It takes the request anyway and answers at its own rate, which the host's
  // receiver reads as the unreadable bytes a mismatched UART gives.
  kGarbage,
};

struct Line {
  // Replies go out as soon as the request is whole, in one piece, and take
  // no time on the line. Off: every byte takes ten bits at the host's rate in
  // both directions, a servo starts its reply only after the request's last
  // byte has arrived and its turnaround has passed, and the reply reaches the
  // host byte by byte.
  bool instant = true;
  // Between the end of a request and the first bit of its reply, on a timed
  // line (a fault's delay comes on top).
  std::chrono::microseconds turnaround{100};
  // The host's own bytes come back to it first, as on one-wire adapters that
  // tie transmit to receive.
  bool echo = false;
  Mismatch mismatch = Mismatch::kSilent;
  // What hands the host the bytes its receiver has, on a timed line: byte by
  // byte unless set. An instant line has no time for an adapter to gather in.
  Adapter adapter{};

  bool operator==(const Line&) const = default;
};

}  // namespace servo_sim
