// What a receive may report, judged from the bytes the line held and the
// bytes the receive took: the properties every fuzz target asserts, for
// either protocol. It frames with the tests' own oracle (through the
// protocol's fuzz table) on purpose, not the library's or the tools'.
//
// The protocol's library header comes first: its StatusFlag bits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "receive.h"
#include "scripted_session.h"

namespace fuzz {

// The line begins with a whole reply packet whose last byte arrived by `ms`.
template <typename Protocol>
bool line_offers_reply(const LineBytes& line, std::int32_t buffer_size, double ms) {
  if (line.bytes.size() < Protocol::kHeaderSize) return false;
  const Bytes header(line.bytes.begin(),
                     line.bytes.begin() + static_cast<std::ptrdiff_t>(Protocol::kHeaderSize));
  if (!Protocol::header_ok(header, buffer_size)) return false;
  const std::size_t size = Protocol::frame_size(header);
  return line.first_by(size, ms) &&
         Protocol::checksum_ok(
             Bytes(line.bytes.begin(), line.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
}

// Protocol: its oracle's kHeaderSize (the bytes that tell a reply's size),
// header_ok, frame_size, checksum_ok and reply_ok; where a reply carries the
// servo's status byte (kStatusOffset); and whether a receive reports that
// byte once the header came (kStatusBeforeWhole) or only from a whole reply.
template <typename Protocol>
void check_receive(const Receive& r) {
  constexpr std::size_t kHeader = Protocol::kHeaderSize;
  constexpr std::size_t kStatus = Protocol::kStatusOffset;
  const Bytes& t = r.taken;
  // Never more than the buffer holds, and only what came, in order.
  FUZZ_CHECK(t.size() <= static_cast<std::size_t>(std::max(r.buffer_size, 0)));
  FUZZ_CHECK(t.size() <= r.line.bytes.size());
  FUZZ_CHECK(std::equal(t.begin(), t.end(), r.line.bytes.begin()));
  // Never waits past the deadline but for the last millisecond the rest gets.
  FUZZ_CHECK(r.took_ms <= std::max(r.budget_ms, 0) + 1.0);
  // True exactly for a whole, sound reply...
  FUZZ_CHECK(r.ok == Protocol::reply_ok(t, r.buffer_size));
  // ...and never false for one that was whole on the line with a millisecond
  // to spare (the rest is read with the time left cut to whole milliseconds).
  if (r.line_works && line_offers_reply<Protocol>(r.line, r.buffer_size, r.budget_ms - 1.0)) {
    FUZZ_CHECK(r.ok);
  }
  if (!r.has_status) return;

  const std::uint16_t flags = r.status & DeviceStatusMask;
  const std::uint16_t errors = r.status & ~DeviceStatusMask;
  const bool late = !t.empty() && r.line.at_ms[t.size() - 1] > r.budget_ms;
  if (r.ok) {
    FUZZ_CHECK(flags == t[kStatus]);
    FUZZ_CHECK((errors & ~Timeout) == 0);
    FUZZ_CHECK(((errors & Timeout) != 0) == late);
    return;
  }
  FUZZ_CHECK(errors != 0);
  if ((errors & HeaderError) != 0) {
    // Only for a header that is really wrong, and alone: the rest is not read.
    FUZZ_CHECK(r.status == HeaderError);
    FUZZ_CHECK(t.size() == kHeader && !Protocol::header_ok(t, r.buffer_size));
    return;
  }
  // A whole header is checked, so one that got past was sound.
  FUZZ_CHECK(t.size() < kHeader || Protocol::header_ok(t, r.buffer_size));
  if constexpr (Protocol::kStatusBeforeWhole) {
    FUZZ_CHECK(flags == (t.size() >= kHeader ? t[kStatus] : 0));
  }
  if ((errors & ChecksumError) != 0) {
    FUZZ_CHECK(t.size() == Protocol::frame_size(t) && !Protocol::checksum_ok(t));
    FUZZ_CHECK(flags == t[kStatus]);
    FUZZ_CHECK((errors & ~(ChecksumError | Timeout)) == 0);
    FUZZ_CHECK(((errors & Timeout) != 0) == late);
    return;
  }
  // Otherwise the reply did not come whole in time, and a status byte that
  // is reported only from a whole reply is not reported.
  FUZZ_CHECK(errors == Timeout);
  if constexpr (!Protocol::kStatusBeforeWhole) FUZZ_CHECK(flags == 0);
  FUZZ_CHECK(t.size() < (t.size() < kHeader ? kHeader : Protocol::frame_size(t)));
}

}  // namespace fuzz
