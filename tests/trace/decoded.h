// Runs bytes through a decoder and keeps what comes out, for the tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "trace_event.h"
#include "wire_decoder.h"

namespace trace_test {

using servo_trace::Direction;
using servo_trace::Event;
using servo_trace::PacketKind;
using servo_trace::Protocol;
using Bytes = std::vector<std::uint8_t>;

// Feeds bytes to a decoder as host or bus and appends each event it reports to a list, with calls
// that chain so that a test reads as a conversation.
struct Decoded {
  explicit Decoded(Protocol protocol)
      : decoder(protocol, [this](const Event& event) { events.push_back(event); }) {}

  Decoded& host(const Bytes& bytes, std::uint64_t t = 0) {
    decoder.feed(Direction::kFromHost, bytes, t);
    return *this;
  }
  Decoded& bus(const Bytes& bytes, std::uint64_t t = 0) {
    decoder.feed(Direction::kFromBus, bytes, t);
    return *this;
  }
  Decoded& finish() {
    decoder.finish();
    return *this;
  }

  // Declared before the decoder, so that the list exists for as long as the decoder, whose
  // callback writes to it through this object's address.
  std::vector<Event> events;
  servo_trace::WireDecoder decoder;
};

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace trace_test
