/*
 * Finds where RS packets end in a byte stream and builds returns. Both frame functions check the
 * header, wait until the size fields are in, then let sized() compare the announced size with what
 * has come. The checksum plays no part in their verdict; checksum_ok tests it on a whole packet.
 */
#include "rs_packets.h"

#include "packet_assembly.h"

namespace packets::rs {

namespace {

// A packet that begins with `header`, as far as its two header bytes came.
bool header_matches(std::span<const std::uint8_t> bytes, const std::uint8_t (&header)[2]) {
  if (!bytes.empty() && bytes[0] != header[0]) return false;
  // A byte still to come counts as a match, so empty input or a lone 0xFA is incomplete, not
  // refused.
  return bytes.size() < 2 || bytes[1] == header[1];
}

Frame sized(std::span<const std::uint8_t> bytes, std::size_t size) {
  if (bytes.size() < size) return {Frame::Verdict::kIncomplete, size};
  return {Frame::Verdict::kPacket, size};
}

}  // namespace

std::uint8_t checksum(std::span<const std::uint8_t> packet) {
  std::uint8_t sum = 0;
  for (std::size_t i = kIdOffset; i < packet.size(); ++i) sum ^= packet[i];
  return sum;
}

bool checksum_ok(std::span<const std::uint8_t> packet) {
  return !packet.empty() && checksum(packet.first(packet.size() - 1)) == packet.back();
}

Frame command_frame(std::span<const std::uint8_t> bytes) {
  if (!header_matches(bytes, kCommandHeader)) return {};
  if (bytes.size() < kCommandSizeKnownAfter) return {Frame::Verdict::kIncomplete};
  // A read with count 0 gives 8 bytes; three blocks of 5 give 8 + 15 = 23.
  const std::size_t size = kFrameBytes + std::size_t{bytes[kLengthOffset]} * bytes[kCountOffset];
  // Refused at once, or a false header could keep the caller waiting for up to 8 + 255 * 255
  // bytes.
  if (size > kLongestCommand) return {};
  return sized(bytes, size);
}

Frame return_frame(std::span<const std::uint8_t> bytes) {
  if (!header_matches(bytes, kReturnHeader)) return {};
  if (bytes.size() < kReturnSizeKnownAfter) return {Frame::Verdict::kIncomplete};
  return sized(bytes, return_size(bytes[kLengthOffset]));
}

std::vector<std::uint8_t> return_packet(std::uint8_t id, std::uint8_t flags, std::uint8_t address,
                                        std::span<const std::uint8_t> data) {
  // The length field is one byte, so data may be 255 bytes at most.
  return assemble({kReturnHeader[0], kReturnHeader[1], id, flags, address,
                   static_cast<std::uint8_t>(data.size()), 1},
                  data, checksum);
}

}  // namespace packets::rs
