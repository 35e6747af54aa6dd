#include "b3m_packets.h"
#include "framing.h"
#include "rs_packets.h"

namespace servo_trace {

std::uint8_t checksum_of(PacketKind kind, std::span<const std::uint8_t> packet) {
  if (packet.empty()) return 0;
  const auto body = packet.first(packet.size() - 1);
  if (kind == PacketKind::kRsCommand || kind == PacketKind::kRsReturn)
    return packets::rs::checksum(body);
  return packets::b3m::checksum(body);
}

bool checksum_ok(PacketKind kind, std::span<const std::uint8_t> packet) {
  return !packet.empty() && checksum_of(kind, packet) == packet.back();
}

}  // namespace servo_trace
