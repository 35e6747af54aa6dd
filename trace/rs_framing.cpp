/*
 * Tells from the first byte whether a command or a return begins, and leaves judging the rest to
 * that kind's framing rules.
 */
#include "framing.h"
#include "rs_packets.h"

namespace servo_trace {

namespace rs = packets::rs;

Frame rs_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {{Frame::Verdict::kIncomplete}};
  if (bytes[0] == rs::kCommandHeader[0]) return {rs::command_frame(bytes), PacketKind::kRsCommand};
  if (bytes[0] == rs::kReturnHeader[0]) return {rs::return_frame(bytes), PacketKind::kRsReturn};
  return {};
}

}  // namespace servo_trace
