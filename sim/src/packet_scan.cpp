#include "packet_scan.h"

namespace servo_sim {

std::vector<std::vector<std::uint8_t>> take_packets(std::vector<std::uint8_t>& pending,
                                                    FrameCheck check) {
  std::vector<std::vector<std::uint8_t>> packets;
  const std::span<const std::uint8_t> bytes(pending);
  std::size_t start = 0;
  for (;;) {
    std::size_t keep_from = bytes.size();
    bool found = false;
    for (std::size_t at = start; at < bytes.size(); ++at) {
      const Frame frame = check(bytes.subspan(at));
      if (frame.kind == Frame::Kind::kPacket) {
        const auto packet = bytes.subspan(at, frame.size);
        packets.emplace_back(packet.begin(), packet.end());
        start = at + frame.size;
        found = true;
        break;
      }
      if (frame.kind == Frame::Kind::kIncomplete && keep_from == bytes.size()) keep_from = at;
    }
    if (!found) {
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(keep_from));
      return packets;
    }
  }
}

}  // namespace servo_sim
