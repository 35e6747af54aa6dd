// The decoder's table of protocols: one row each, found by the protocol or by
// a packet's kind.
#include <cstdlib>

#include "protocol_decoding.h"

namespace servo_trace {

namespace rs {
extern const Decoding kDecoding;
}
namespace b3m {
extern const Decoding kDecoding;
}

namespace {

constexpr const Decoding* kDecodings[] = {&rs::kDecoding, &b3m::kDecoding};

}  // namespace

const Decoding& decoding_of(Protocol protocol) {
  for (const Decoding* d : kDecodings) {
    if (d->protocol == protocol) return *d;
  }
  // Every protocol has its row: one without is a protocol half added.
  std::abort();
}

const Decoding& decoding_of(PacketKind kind) {
  for (const Decoding* d : kDecodings) {
    if (d->command == kind || d->reply == kind) return *d;
  }
  std::abort();
}

}  // namespace servo_trace
