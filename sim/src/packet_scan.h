// Finding packets in what the host sent. Bytes arrive at once or in pieces,
// and a line carries garbage now and then; a servo takes every packet that
// frames and checks, and ignores whatever does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packet_frame.h"

namespace servo_sim {

// What a protocol makes of the bytes at one position; for the bus, kPacket
// also means its checksum is right.
using Frame = packets::Frame;

using FrameCheck = Frame (*)(std::span<const std::uint8_t> bytes);

// A protocol's framing rule with its checksum: a servo takes no packet whose
// last byte does not check.
template <FrameCheck frame, bool (*checksum_ok)(std::span<const std::uint8_t>)>
Frame checked_frame(std::span<const std::uint8_t> bytes) {
  const Frame framed = frame(bytes);
  if (framed.verdict == Frame::Verdict::kPacket && !checksum_ok(bytes.first(framed.size)))
    return {};
  return framed;
}

struct FoundPacket {
  std::vector<std::uint8_t> bytes;
  // One past its last byte, counted in the bytes searched: where on the line
  // it ended.
  std::size_t end = 0;
};

struct FoundPackets {
  std::vector<FoundPacket> packets;
  // The leading bytes that can no longer begin a packet, or were one.
  std::size_t consumed = 0;
};

// The packets in `bytes`, in order, and how many leading bytes are done with;
// what may still grow into a packet is left for the next search, once more
// bytes have come. A whole packet wins over an unfinished candidate before
// it, so a stray header byte cannot hold up the packets behind it.
FoundPackets find_packets(std::span<const std::uint8_t> bytes, FrameCheck check);

}  // namespace servo_sim
