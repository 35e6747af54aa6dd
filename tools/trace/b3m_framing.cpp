#include "framing.h"

namespace servo_trace {

namespace {

// Size, command, option or status, ID and checksum.
constexpr std::size_t kFrameBytes = 5;
// A size byte of 255 is never valid.
constexpr std::uint8_t kNoSize = 0xFF;
constexpr std::uint8_t kReplyBit = 0x80;
// Hosts send every command with this option byte. A size byte has no header
// before it, so this is what keeps stray bytes from passing for a command.
constexpr std::uint8_t kOption = 0x80;

}  // namespace

Frame b3m_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {Frame::Verdict::kIncomplete};
  const std::size_t size = bytes[0];
  if (size < kFrameBytes || size == kNoSize) return {};
  if (bytes.size() < 3) return {Frame::Verdict::kIncomplete};
  PacketKind kind;
  if ((bytes[1] & kReplyBit) != 0) {
    kind = PacketKind::kB3mReply;
  } else if (bytes[2] == kOption) {
    kind = PacketKind::kB3mCommand;
  } else {
    return {};
  }
  if (bytes.size() < size) return {Frame::Verdict::kIncomplete, kind, size};
  return {Frame::Verdict::kPacket, kind, size};
}

}  // namespace servo_trace
