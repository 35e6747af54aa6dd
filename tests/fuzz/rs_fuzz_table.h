// The RS library, its refusals and requests, and the oracle's judgement, as
// the table both fuzz harnesses (rx_packet_fuzz.h, transaction_fuzz.h) drive;
// the address byte is a raw send's flag. The targets built for RS include it
// as FUZZ_TABLE.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "kovent.h"
#include "library_calls.h"
#include "receive_properties.h"
#include "rs_oracle.h"
#include "transaction_fuzz.h"

namespace fuzz::tables {

using fuzz::Bytes;
using fuzz::transaction::Call;
using fuzz::transaction::kBroadcast;
using fuzz::transaction::Op;

struct Rs {
  static constexpr std::uint8_t kOps = static_cast<std::uint8_t>(Op::kTxPacket) + 1;
  // A ping is a write of nothing, answered by the 26-byte status reply.
  static constexpr bool kPingReads = false;
  static constexpr bool kRawSendKeepsWord = false;
  static constexpr std::int32_t kReadBuffer = 256;
  static constexpr std::int32_t kAckBuffer = 32;
  static constexpr std::size_t kAckSize = oracle::rs::kAckSize;
  static constexpr std::size_t kReadOverhead = oracle::rs::kFrameBytes;
  static constexpr std::size_t kDataOffset = oracle::rs::kDataOffset;
  static constexpr std::size_t kIdOffset = oracle::rs::kIdOffset;

  // The library's calls, bound to its objects linked into the target.
  static constexpr protocols::LibraryCalls kCalls =
      SERVO_LIBRARY_CALLS(RS, "kovent", KOVENT_VERSION_STRING);

  // The oracle's rules the receive properties judge by (receive_properties.h).
  static constexpr std::size_t kHeaderSize = oracle::rs::kHeaderSize;
  static constexpr auto header_ok = oracle::rs::header_ok;
  static constexpr auto frame_size = oracle::rs::frame_size;
  static constexpr auto checksum_ok = oracle::rs::checksum_ok;
  static constexpr auto reply_ok = oracle::rs::reply_ok;
  static constexpr auto seal = oracle::rs::seal;
  static constexpr std::size_t kStatusOffset = oracle::rs::kFlagsOffset;
  // The servo's flags are reported once the header came, whole reply or not.
  static constexpr bool kStatusBeforeWhole = true;
  // The receive reads the header before anything else.
  static constexpr std::int32_t kSmallestBuffer = oracle::rs::kHeaderSize;

  static std::uint16_t refused_by_checks(const Call& c, const Bytes& data);
  static Bytes expected_request(const Call& c, const Bytes& data);
  // No RS reply names the command it answers.
  static bool right_command(const Call&, const Bytes&) { return true; }
};

// The flag a failed argument check stores (the send's own length check
// included, since it too fails before a byte moves), or 0.
inline std::uint16_t Rs::refused_by_checks(const Call& c, const Bytes& data) {
  if ((c.options & fuzz::transaction::kNullPort) != 0) return NullHandle;
  const std::int32_t length = fuzz::transaction::length_of<Rs>(c);
  const bool null_data = fuzz::transaction::data_pointer_null(c);
  if (fuzz::transaction::is_read<Rs>(c.op)) {
    if (c.id == kBroadcast) return BroadcastRead;
    if (length < 1 || length > 180) return LengthError;
    return null_data ? PortError : 0;
  }
  if (fuzz::transaction::is_write(c.op)) {
    if (length < 1 || length > 180) return LengthError;
    if (null_data) return PortError;
    return length + 3 > 180 ? LengthError : 0;
  }
  if (c.op == Op::kPing) return 0;
  if (length < 3 || length > 180) return LengthError;
  if (null_data) return PortError;
  if (c.op == Op::kWriteSync && data[1] * data[2] + 3 != length) return LengthError;
  return 0;
}

// What the call must write once its checks pass.
inline Bytes Rs::expected_request(const Call& c, const Bytes& data) {
  const auto length = static_cast<std::uint8_t>(fuzz::transaction::length_of<Rs>(c));
  if (fuzz::transaction::is_read<Rs>(c.op))
    return oracle::rs::read_request(c.id, c.address, length);
  if (fuzz::transaction::is_write(c.op)) {
    const std::uint8_t flag =
        c.id == kBroadcast ? oracle::rs::kFlagNoReply : oracle::rs::kFlagAcknowledge;
    return oracle::rs::write_request(c.id, flag, c.address, data);
  }
  if (c.op == Op::kPing) return oracle::rs::ping_request(c.id);
  if (c.op == Op::kWriteSync) return oracle::rs::command_packet(0, oracle::rs::kFlagNoReply, data);
  return oracle::rs::command_packet(c.id, c.address, data);
}

using Fuzzed = Rs;

}  // namespace fuzz::tables
