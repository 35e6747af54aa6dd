// servo-sim's --trace: the bytes on the bus's line decoded as servo-tap
// decodes them, one line per packet on standard output.
#pragma once

#include <chrono>
#include <memory>

#include "servo_sim/bus.h"
#include "wire_decoder.h"

namespace servo_sim::tool {

class WireTrace {
 public:
  WireTrace(Protocol protocol, bool json);
  // For Bus::set_wire_tap; called on the bus's thread.
  WireTap tap();
  // For Bus::set_handover_watch: each run of bytes the adapter hands over,
  // in the same stream, before the bytes themselves.
  HandoverWatch handover_watch();
  // For Bus::set_rate_watch: the host's rate changes, in the same stream.
  RateWatch rate_watch();
  // After the bus has stopped: what is still pending comes out.
  void finish();

 private:
  std::chrono::steady_clock::time_point start_;
  std::unique_ptr<servo_trace::WireDecoder> decoder_;
};

}  // namespace servo_sim::tool
