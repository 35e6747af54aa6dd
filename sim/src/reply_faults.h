// The faults that act on a reply as bytes on the line, whatever the protocol:
// silence, a cut, noise in front and a delay. The faults that change fields
// (ID, status, command, checksum) belong to each protocol's reply builder.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "servo_sim/fault.h"

namespace servo_sim {

// Bytes to write on the line after waiting `delay_ms`.
struct Reply {
  std::vector<std::uint8_t> bytes;
  int delay_ms = 0;
};

// Nothing for a silent servo; else the reply as the fault lets it out.
std::optional<Reply> send_as_faulted(std::vector<std::uint8_t> reply, const Fault& fault);

// The last byte of a reply is its checksum in both protocols.
void apply_checksum_fault(std::vector<std::uint8_t>& reply, const Fault& fault);

}  // namespace servo_sim
