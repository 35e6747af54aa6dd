#include "framing.h"

namespace servo_trace {

Frame frame_of(Protocol protocol, std::span<const std::uint8_t> bytes) {
  return protocol == Protocol::kRs ? rs_frame(bytes) : b3m_frame(bytes);
}

}  // namespace servo_trace
