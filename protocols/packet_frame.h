// What a protocol's framing rule makes of the bytes at one place in a stream:
// the virtual bus and the wire decoder both walk a line with it.
#pragma once

#include <cstddef>

namespace packets {

struct Frame {
  enum class Verdict {
    kNone,        // no packet begins at this byte
    kIncomplete,  // one may: more bytes are needed to tell or to finish it
    kPacket,      // a packet of `size` bytes begins here (its checksum aside)
  };
  Verdict verdict = Verdict::kNone;
  // kPacket: its size. kIncomplete: its announced size once the header is
  // known, else 0.
  std::size_t size = 0;
};

}  // namespace packets
