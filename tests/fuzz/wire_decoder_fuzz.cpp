// The wire decoder under any bytes, cut into reads anywhere, in both
// directions, with rate changes between them: it never crashes, and every
// byte comes out exactly once, in order, in a packet or outside one.
//
// Input: a first byte whose low bit picks the protocol (0 RS, 1 B3M), then
// chunks, each a control byte (bit 7: from the bus, else from the host; the
// low 7 bits: the chunk's length, 0 for a rate change instead), a gap byte
// (microseconds after the chunk before), and the chunk's bytes or, for a rate
// change, four bytes of rate, low first.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "framing.h"
#include "trace_format.h"
#include "wire_decoder.h"

namespace {

using servo_trace::Direction;
using servo_trace::Event;

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto protocol =
      (data[0] & 1) != 0 ? servo_trace::Protocol::kB3m : servo_trace::Protocol::kRs;
  std::vector<std::uint8_t> fed[2];
  std::vector<std::uint8_t> out[2];
  std::uint64_t last_start = 0;
  servo_trace::WireDecoder decoder(protocol, [&](const Event& e) {
    check(e.start_us <= e.end_us);
    check(e.start_us >= last_start);
    last_start = e.start_us;
    if (e.type == Event::Type::kRate) {
      check(e.bytes.empty());
    } else {
      check(!e.bytes.empty());
      auto& into = out[e.direction == Direction::kFromBus ? 1 : 0];
      into.insert(into.end(), e.bytes.begin(), e.bytes.end());
    }
    if (e.type == Event::Type::kPacket) {
      if (e.complete) {
        check(e.expected_size == e.bytes.size());
        check(e.checksum_ok == servo_trace::checksum_ok(e.kind, e.bytes));
      } else {
        check(!e.checksum_ok);
        check(e.expected_size == 0 || e.expected_size > e.bytes.size());
      }
      check(!e.reply_after_us || e.direction == Direction::kFromBus);
    }
    check(!servo_trace::text_line(e).empty());
    check(!nlohmann::json::parse(servo_trace::json_line(e)).is_discarded());
  });

  std::uint64_t now = 0;
  std::size_t at = 1;
  while (at + 2 <= size) {
    const std::uint8_t control = data[at];
    now += data[at + 1];
    at += 2;
    const std::size_t length = control & 0x7F;
    if (length == 0) {
      std::uint32_t baud = 0;
      for (int i = 0; i < 4 && at < size; ++i, ++at) baud |= std::uint32_t{data[at]} << (8 * i);
      decoder.rate(baud, now);
      continue;
    }
    const std::size_t n = std::min(length, size - at);
    const int side = (control & 0x80) != 0 ? 1 : 0;
    fed[side].insert(fed[side].end(), data + at, data + at + n);
    decoder.feed(side == 1 ? Direction::kFromBus : Direction::kFromHost, std::span(data + at, n),
                 now);
    at += n;
  }
  decoder.finish();
  check(out[0] == fed[0]);
  check(out[1] == fed[1]);
  return 0;
}
