#include "b3m_packets.h"
#include "framing.h"

namespace servo_trace {

namespace b3m = packets::b3m;

Frame b3m_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {{Frame::Verdict::kIncomplete}};
  // A size byte of 255 is never valid.
  const std::size_t size = bytes[b3m::kSizeOffset];
  if (size < b3m::kFrameBytes || size == b3m::kNoSize) return {};
  // The command byte and the option tell a reply from a command.
  if (bytes.size() <= b3m::kOptionOffset) return {{Frame::Verdict::kIncomplete}};
  if ((bytes[b3m::kCommandOffset] & b3m::kReplyBit) != 0)
    return {b3m::reply_frame(bytes), PacketKind::kB3mReply};
  if (bytes[b3m::kOptionOffset] == b3m::kOption)
    return {b3m::command_frame(bytes), PacketKind::kB3mCommand};
  return {};
}

}  // namespace servo_trace
