// What an RS receive may report, judged from the bytes the line held and the
// bytes the receive took: the properties every RS fuzz target asserts. It
// frames with the tests' own oracle on purpose, not the library's or the tools'.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "kovent.h"
#include "receive.h"
#include "rs_oracle.h"
#include "scripted_session.h"

namespace fuzz::rs {

using oracle::rs::checksum_ok;
using oracle::rs::frame_size;
using oracle::rs::header_ok;
using oracle::rs::kHeaderSize;
using oracle::rs::reply_ok;
using oracle::rs::seal;

// The line begins with a whole return packet whose last byte arrived by `ms`.
inline bool line_offers_reply(const LineBytes& line, std::int32_t buffer_size, double ms) {
  if (line.bytes.size() < kHeaderSize) return false;
  const Bytes header(line.bytes.begin(), line.bytes.begin() + kHeaderSize);
  if (!header_ok(header, buffer_size) || !line.first_by(frame_size(header), ms)) return false;
  return checksum_ok(Bytes(line.bytes.begin(),
                           line.bytes.begin() + static_cast<std::ptrdiff_t>(frame_size(header))));
}

inline void check_receive(const Receive& r) {
  const Bytes& t = r.taken;
  // Never more than the buffer holds, and only what came, in order.
  FUZZ_CHECK(t.size() <= static_cast<std::size_t>(std::max(r.buffer_size, 0)));
  FUZZ_CHECK(t.size() <= r.line.bytes.size());
  FUZZ_CHECK(std::equal(t.begin(), t.end(), r.line.bytes.begin()));
  // Never waits past the deadline but for the last millisecond the rest gets.
  FUZZ_CHECK(r.took_ms <= std::max(r.budget_ms, 0) + 1.0);
  // True exactly for a whole, sound reply...
  FUZZ_CHECK(r.ok == reply_ok(t, r.buffer_size));
  // ...and never false for one that was whole on the line with a millisecond
  // to spare (the rest is read with the time left cut to whole milliseconds).
  if (r.line_works && line_offers_reply(r.line, r.buffer_size, r.budget_ms - 1.0)) {
    FUZZ_CHECK(r.ok);
  }
  if (!r.has_status) return;

  const std::uint16_t flags = r.status & DeviceStatusMask;
  const std::uint16_t errors = r.status & ~DeviceStatusMask;
  const bool late = !t.empty() && r.line.at_ms[t.size() - 1] > r.budget_ms;
  if (r.ok) {
    FUZZ_CHECK(flags == t[3]);
    FUZZ_CHECK((errors & ~Timeout) == 0);
    FUZZ_CHECK(((errors & Timeout) != 0) == late);
    return;
  }
  FUZZ_CHECK(errors != 0);
  if ((errors & HeaderError) != 0) {
    // Only for a header that is really wrong, and alone: the rest is not read.
    FUZZ_CHECK(r.status == HeaderError);
    FUZZ_CHECK(t.size() == kHeaderSize && !header_ok(t, r.buffer_size));
    return;
  }
  // A whole header is checked, so one that got past was sound.
  FUZZ_CHECK(t.size() < kHeaderSize || header_ok(t, r.buffer_size));
  FUZZ_CHECK(flags == (t.size() >= kHeaderSize ? t[3] : 0));
  if ((errors & ChecksumError) != 0) {
    FUZZ_CHECK(t.size() == frame_size(t) && !checksum_ok(t));
    FUZZ_CHECK((errors & ~(ChecksumError | Timeout)) == 0);
    FUZZ_CHECK(((errors & Timeout) != 0) == late);
    return;
  }
  // Otherwise the reply did not come whole in time.
  FUZZ_CHECK(errors == Timeout);
  FUZZ_CHECK(t.size() < (t.size() < kHeaderSize ? kHeaderSize : frame_size(t)));
}

}  // namespace fuzz::rs
