// Finding packets in what the host sent. Bytes arrive at once or in pieces,
// and a line carries garbage now and then; a servo takes every packet that
// frames and checks, and ignores whatever does not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace servo_sim {

// What a protocol makes of the bytes at one position.
struct Frame {
  enum class Kind {
    kNotPacket,   // no packet starts here
    kIncomplete,  // a packet may start here; more bytes will tell
    kPacket,      // a whole, checked packet of `size` bytes starts here
  };
  Kind kind = Kind::kNotPacket;
  std::size_t size = 0;
};

using FrameCheck = Frame (*)(std::span<const std::uint8_t> bytes);

// Takes the packets out of `pending`, in order, and drops the bytes that can
// no longer begin one; what may still grow into a packet stays for the next
// call. A whole packet wins over an unfinished candidate before it, so a
// stray header byte cannot hold up the packets behind it.
std::vector<std::vector<std::uint8_t>> take_packets(std::vector<std::uint8_t>& pending,
                                                    FrameCheck check);

}  // namespace servo_sim
