/*
 * Finds where B3M packets end in a byte stream and builds replies. The two frame functions judge
 * from whatever bytes have come and leave the sum to checksum_ok. reply_packet closes its packet
 * with the same checksum.
 */
#include "b3m_packets.h"

#include "packet_assembly.h"

namespace packets::b3m {

std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint8_t>(sum);
}

bool checksum_ok(std::span<const std::uint8_t> packet) {
  return !packet.empty() && checksum(packet.first(packet.size() - 1)) == packet.back();
}

Frame command_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {Frame::Verdict::kIncomplete};
  const std::size_t size = bytes[kSizeOffset];
  if (size < kFrameBytes) return {};
  // Tested as soon as the third byte is in, so a stray size byte is refused without waiting for
  // the rest it announces.
  if (bytes.size() > kOptionOffset && bytes[kOptionOffset] != kOption) return {};
  if (bytes.size() < size) return {Frame::Verdict::kIncomplete, size};
  return {Frame::Verdict::kPacket, size};
}

Frame reply_frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {Frame::Verdict::kIncomplete};
  const std::size_t size = bytes[kSizeOffset];
  if (size < kFrameBytes || size == kNoSize) return {};
  if (bytes.size() > kCommandOffset && (bytes[kCommandOffset] & kReplyBit) == 0) return {};
  if (bytes.size() < size) return {Frame::Verdict::kIncomplete, size};
  return {Frame::Verdict::kPacket, size};
}

std::vector<std::uint8_t> reply_packet(std::uint8_t command, std::uint8_t status, std::uint8_t id,
                                       std::span<const std::uint8_t> data) {
  // The size byte counts the whole packet: 3 data bytes give 8. Data may be 249 bytes at most,
  // since 250 give 255, which reply_frame refuses.
  return assemble({static_cast<std::uint8_t>(packet_size(data.size())), command, status, id}, data,
                  checksum);
}

}  // namespace packets::b3m
