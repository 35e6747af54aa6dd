#include "framing.h"

namespace servo_trace {

namespace {

constexpr std::uint8_t kCommandHeader[] = {0xFA, 0xAF};
constexpr std::uint8_t kReturnHeader[] = {0xFD, 0xDF};
// A command announces its size in its length and count bytes, a return in its
// length byte alone.
constexpr std::size_t kCommandSizeKnownAfter = 7;
constexpr std::size_t kReturnSizeKnownAfter = 6;
// Headers, ID, flag, address, length, count and checksum.
constexpr std::size_t kFrameBytes = 8;
// A command carries at most 180 payload bytes.
constexpr std::size_t kLongestCommand = 180 + 5;

}  // namespace

Frame rs_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {Frame::Verdict::kIncomplete};
  PacketKind kind;
  if (bytes[0] == kCommandHeader[0]) {
    kind = PacketKind::kRsCommand;
  } else if (bytes[0] == kReturnHeader[0]) {
    kind = PacketKind::kRsReturn;
  } else {
    return {};
  }
  const std::uint8_t second = kind == PacketKind::kRsCommand ? kCommandHeader[1] : kReturnHeader[1];
  if (bytes.size() < 2) return {Frame::Verdict::kIncomplete, kind};
  if (bytes[1] != second) return {};
  const std::size_t known_after =
      kind == PacketKind::kRsCommand ? kCommandSizeKnownAfter : kReturnSizeKnownAfter;
  if (bytes.size() < known_after) return {Frame::Verdict::kIncomplete, kind};
  std::size_t size;
  if (kind == PacketKind::kRsCommand) {
    // The payload is address, length and count, then `count` blocks of
    // `length` bytes: a read carries count 0, a multi-servo write one block
    // per servo.
    size = kFrameBytes + std::size_t{bytes[5]} * bytes[6];
    if (size > kLongestCommand) return {};
  } else {
    size = kFrameBytes + bytes[5];
  }
  if (bytes.size() < size) return {Frame::Verdict::kIncomplete, kind, size};
  return {Frame::Verdict::kPacket, kind, size};
}

}  // namespace servo_trace
