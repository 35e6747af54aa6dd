// What a B3M receive may report, judged from the bytes the line held and the
// bytes the receive took: the properties every B3M fuzz target asserts. It
// frames with the tests' own oracle on purpose, not the library's or the tools'.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "b3m_oracle.h"
#include "dunmere.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "receive.h"
#include "scripted_session.h"

namespace fuzz::b3m {

using oracle::b3m::checksum_ok;
using oracle::b3m::reply_ok;
using oracle::b3m::seal;
using oracle::b3m::size_ok;

// The line begins with a whole reply packet whose last byte arrived by `ms`.
inline bool line_offers_reply(const LineBytes& line, std::int32_t buffer_size, double ms) {
  if (line.bytes.empty() || !size_ok(line.bytes[0], buffer_size)) return false;
  const std::size_t size = line.bytes[0];
  return line.first_by(size, ms) &&
         checksum_ok(
             Bytes(line.bytes.begin(), line.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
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
    FUZZ_CHECK(flags == t[2]);
    FUZZ_CHECK((errors & ~Timeout) == 0);
    FUZZ_CHECK(((errors & Timeout) != 0) == late);
    return;
  }
  FUZZ_CHECK(errors != 0);
  if ((errors & HeaderError) != 0) {
    // Only for a size byte that is really wrong, and alone: the rest is not read.
    FUZZ_CHECK(r.status == HeaderError);
    FUZZ_CHECK(t.size() == 1 && !size_ok(t[0], r.buffer_size));
    return;
  }
  // A size byte that came is checked, so one that got past was sound.
  FUZZ_CHECK(t.empty() || size_ok(t[0], r.buffer_size));
  if ((errors & ChecksumError) != 0) {
    FUZZ_CHECK(t.size() == t[0] && !checksum_ok(t));
    FUZZ_CHECK(flags == t[2]);
    FUZZ_CHECK((errors & ~(ChecksumError | Timeout)) == 0);
    FUZZ_CHECK(((errors & Timeout) != 0) == late);
    return;
  }
  // Otherwise the reply did not come whole in time, and its status byte, if
  // it came at all, is not reported.
  FUZZ_CHECK(errors == Timeout && flags == 0);
  FUZZ_CHECK(t.size() < (t.empty() ? 1u : t[0]));
}

}  // namespace fuzz::b3m
