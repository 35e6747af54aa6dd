#include "framing.h"

namespace servo_trace {

std::uint8_t checksum_of(PacketKind kind, std::span<const std::uint8_t> packet) {
  if (packet.empty()) return 0;
  const auto body = packet.first(packet.size() - 1);
  std::uint8_t sum = 0;
  if (kind == PacketKind::kRsCommand || kind == PacketKind::kRsReturn) {
    // XOR of everything after the two header bytes.
    for (std::size_t i = 2; i < body.size(); ++i) sum ^= body[i];
  } else {
    // The low eight bits of the sum of every byte before it.
    for (std::uint8_t b : body) sum = static_cast<std::uint8_t>(sum + b);
  }
  return sum;
}

bool checksum_ok(PacketKind kind, std::span<const std::uint8_t> packet) {
  return !packet.empty() && checksum_of(kind, packet) == packet.back();
}

}  // namespace servo_trace
