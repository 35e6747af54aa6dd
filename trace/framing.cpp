// Framing and checksums by protocol: the decoding's framing, the
// description's checksum.
#include "framing.h"

#include "protocol_decoding.h"
#include "protocol_list.h"

namespace servo_trace {

Frame frame_of(Protocol protocol, std::span<const std::uint8_t> bytes) {
  return decoding_of(protocol).frame(bytes);
}

std::uint8_t checksum_of(PacketKind kind, std::span<const std::uint8_t> packet) {
  if (packet.empty()) return 0;
  return protocols::description(decoding_of(kind).protocol)
      .checksum(packet.first(packet.size() - 1));
}

bool checksum_ok(PacketKind kind, std::span<const std::uint8_t> packet) {
  return !packet.empty() && checksum_of(kind, packet) == packet.back();
}

}  // namespace servo_trace
