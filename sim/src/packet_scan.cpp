/*
 * Runs the framing check at each offset in turn, resumes behind each packet it accepts, and stops
 * after a pass that finds none.
 */
#include "packet_scan.h"

namespace servo_sim {

FoundPackets find_packets(std::span<const std::uint8_t> bytes, FrameCheck check) {
  FoundPackets found;
  std::size_t start = 0;
  for (;;) {
    std::size_t keep_from = bytes.size();
    bool packet = false;
    for (std::size_t at = start; at < bytes.size(); ++at) {
      const Frame frame = check(bytes.subspan(at));
      if (frame.verdict == Frame::Verdict::kPacket) {
        const auto whole = bytes.subspan(at, frame.size);
        found.packets.push_back({{whole.begin(), whole.end()}, at + frame.size});
        start = at + frame.size;
        packet = true;
        break;
      }
      // The earliest unfinished candidate wins: with candidates at 6 and 8, consumed is 6.
      if (frame.verdict == Frame::Verdict::kIncomplete && keep_from == bytes.size()) keep_from = at;
    }
    if (!packet) {
      found.consumed = keep_from;
      return found;
    }
  }
}

}  // namespace servo_sim
