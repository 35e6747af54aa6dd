// The faults that act on a reply as bytes on the line, whatever the protocol:
// silence, a cut, noise in front and a delay. The faults that change fields
// (ID, status, command, checksum) belong to each protocol's reply builder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "servo.h"
#include "servo_sim/fault.h"

namespace servo_sim {

// Bytes a servo puts on the line `delay_ms` after its usual turnaround.
struct Reply {
  std::vector<std::uint8_t> bytes;
  int delay_ms = 0;
  // The servo's own rate; none: the host's.
  std::optional<std::uint32_t> rate{};
  // Of servos that share an ID, which one this is: no two start at the same
  // instant.
  unsigned clash_index = 0;
};

// Nothing for a silent servo; else the reply as the servo's fault lets it out.
std::optional<Reply> send_as_faulted(std::vector<std::uint8_t> reply, const Servo& servo);

// The last byte of a reply is its checksum in both protocols.
void apply_checksum_fault(std::vector<std::uint8_t>& reply, const Fault& fault);

}  // namespace servo_sim
