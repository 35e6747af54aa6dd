// The B3M library, its refusals and requests, and the oracle's judgement, as
// the table both fuzz harnesses (rx_packet_fuzz.h, transaction_fuzz.h) drive;
// the address byte is a raw send's command, and for the timeout estimate the
// length is the baud rate and the budget the byte count. The targets built for
// B3M include it as FUZZ_TABLE.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "b3m_oracle.h"
#include "dunmere.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "library_calls.h"
#include "receive_properties.h"
#include "transaction_fuzz.h"

namespace fuzz::tables {

using fuzz::Bytes;
using fuzz::transaction::Call;
using fuzz::transaction::kBroadcast;
using fuzz::transaction::Op;

struct B3m {
  static constexpr std::uint8_t kOps = static_cast<std::uint8_t>(Op::kCalcTimeout) + 1;
  // A ping is a one-byte read of address 0.
  static constexpr bool kPingReads = true;
  static constexpr bool kRawSendKeepsWord = true;
  static constexpr std::int32_t kReadBuffer = 256;
  static constexpr std::int32_t kAckBuffer = 10;
  static constexpr std::size_t kAckSize = oracle::b3m::kAckSize;
  static constexpr std::size_t kReadOverhead = oracle::b3m::kFrameBytes;
  static constexpr std::size_t kDataOffset = oracle::b3m::kDataOffset;
  static constexpr std::size_t kIdOffset = oracle::b3m::kIdOffset;

  // The library's calls, bound to its objects linked into the target.
  static constexpr protocols::LibraryCalls kCalls =
      SERVO_LIBRARY_CALLS(B3M, "dunmere", DUNMERE_VERSION_STRING);

  // The oracle's rules the receive properties judge by (receive_properties.h).
  static constexpr std::size_t kHeaderSize = oracle::b3m::kHeaderSize;
  static constexpr auto header_ok = oracle::b3m::header_ok;
  static constexpr auto frame_size = oracle::b3m::frame_size;
  static constexpr auto checksum_ok = oracle::b3m::checksum_ok;
  static constexpr auto reply_ok = oracle::b3m::reply_ok;
  static constexpr auto seal = oracle::b3m::seal;
  static constexpr std::size_t kStatusOffset = oracle::b3m::kStatusOffset;
  // The servo's status is reported from a whole reply only.
  static constexpr bool kStatusBeforeWhole = false;
  // The receive reads the header before anything else.
  static constexpr std::int32_t kSmallestBuffer = oracle::b3m::kHeaderSize;

  static std::uint16_t refused_by_checks(const Call& c, const Bytes& data);
  static Bytes expected_request(const Call& c, const Bytes& data);
  // A reply carries the command it answers, plus 0x80.
  static bool right_command(const Call& c, const Bytes& taken) {
    const std::uint8_t answered =
        fuzz::transaction::is_read<B3m>(c.op) ? oracle::b3m::kRead : oracle::b3m::kWrite;
    return taken[oracle::b3m::kCommandOffset] == (answered | oracle::b3m::kReplyBit);
  }
  static void check_other(const Call& c, ComPort* port);
};

// The flag a failed argument check stores (the send's own length check
// included, since it too fails before a byte moves), or 0.
inline std::uint16_t B3m::refused_by_checks(const Call& c, const Bytes&) {
  if ((c.options & fuzz::transaction::kNullPort) != 0) return NullHandle;
  const std::int32_t length = fuzz::transaction::length_of<B3m>(c);
  const bool null_data = fuzz::transaction::data_pointer_null(c) && length > 0;
  if (fuzz::transaction::is_read<B3m>(c.op)) {
    if (c.id == kBroadcast) return BroadcastRead;
    if (length < 0 || length > 247) return LengthError;
    return null_data ? PortError : 0;
  }
  if (fuzz::transaction::is_write(c.op)) {
    if (length < 0 || length > 247 - c.address) return LengthError;
    return null_data ? PortError : 0;
  }
  if (c.op == Op::kWriteSync) {
    if (length <= 3) return LengthError;
    if (fuzz::transaction::data_pointer_null(c)) return PortError;
    return length - 1 > 250 ? LengthError : 0;
  }
  if (length < 0 || length > 250) return LengthError;
  return null_data ? PortError : 0;
}

// What the call must write once its checks pass. A ping reads address 0.
inline Bytes B3m::expected_request(const Call& c, const Bytes& data) {
  if (fuzz::transaction::is_read<B3m>(c.op)) {
    const std::uint8_t address = c.op == Op::kPing ? 0 : c.address;
    return oracle::b3m::read_request(
        c.id, address, static_cast<std::uint8_t>(fuzz::transaction::length_of<B3m>(c)));
  }
  if (fuzz::transaction::is_write(c.op)) return oracle::b3m::write_request(c.id, c.address, data);
  if (c.op == Op::kWriteSync) {
    return oracle::b3m::command_packet(oracle::b3m::kWrite, data[0],
                                       Bytes(data.begin() + 1, data.end()));
  }
  return oracle::b3m::command_packet(c.address, c.id, data);
}

// The estimate: any stored rate, any count: no trap, no wrap. The record
// keeps whatever rate was asked for, refused or not.
inline void B3m::check_other(const Call& c, ComPort* port) {
  const std::int32_t baud = c.length;
  const auto count = static_cast<std::uint32_t>(c.budget);
  if (port != nullptr) B3M_ChangeBaudrate(port, baud);
  const std::uint32_t ms = B3M_CalcTimeout(port, count);
  if (port == nullptr || baud <= 0) {
    FUZZ_CHECK(ms == 0);
    return;
  }
  const std::uint64_t exact = std::uint64_t{count} * 10000 / static_cast<std::uint64_t>(baud);
  FUZZ_CHECK(ms == std::min<std::uint64_t>(exact, std::numeric_limits<std::uint32_t>::max()));
}

using Fuzzed = B3m;

}  // namespace fuzz::tables
