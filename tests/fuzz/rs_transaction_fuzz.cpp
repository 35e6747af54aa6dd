// Every RS transaction and the raw send (transaction_fuzz.h); the address
// byte is a raw send's flag.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "kovent.h"
#include "rs_oracle.h"
#include "transaction_fuzz.h"

namespace {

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
  static constexpr std::size_t kAckSize = 26;
  static constexpr std::size_t kReadOverhead = 8;
  static constexpr std::size_t kDataOffset = 7;
  static constexpr std::size_t kIdOffset = 2;

  static constexpr auto open = RS_OpenPort;
  static constexpr auto close = RS_ClosePort;
  static constexpr auto read_block = RS_ReadBlockData;
  static constexpr auto read_word = RS_ReadWordData;
  static constexpr auto read_byte = RS_ReadByteData;
  static constexpr auto write_block = RS_WriteBlockData;
  static constexpr auto write_word = RS_WriteWordData;
  static constexpr auto write_byte = RS_WriteByteData;
  static constexpr auto ping = RS_Ping;
  static constexpr auto write_sync = RS_WriteSyncData;
  static constexpr auto send = RS_TxPacket;

  static constexpr auto seal = fuzz::rs::seal;
  static constexpr auto reply_ok = fuzz::rs::reply_ok;
  static constexpr auto check_receive = fuzz::rs::check_receive;

  static std::uint16_t refused_by_checks(const Call& c, const Bytes& data);
  static Bytes expected_request(const Call& c, const Bytes& data);
  // No RS reply names the command it answers.
  static bool right_command(const Call&, const Bytes&) { return true; }
};

// The flag a failed argument check stores (the send's own length check
// included, since it too fails before a byte moves), or 0.
std::uint16_t Rs::refused_by_checks(const Call& c, const Bytes& data) {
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

// Sized once and filled in place: growing a four-byte vector by an insert
// makes GCC 12 at -O2 report a false out-of-bounds copy inside std::vector.
Bytes command_packet(std::uint8_t id, std::uint8_t flag, const Bytes& payload) {
  Bytes p(4 + payload.size() + 1);
  p[0] = 0xFA;
  p[1] = 0xAF;
  p[2] = id;
  p[3] = flag;
  std::copy(payload.begin(), payload.end(), p.begin() + 4);
  std::uint8_t sum = 0;
  for (std::size_t i = 2; i + 1 < p.size(); ++i) sum ^= p[i];
  p.back() = sum;
  return p;
}

// What the call must write once its checks pass.
Bytes Rs::expected_request(const Call& c, const Bytes& data) {
  const auto length = static_cast<std::uint8_t>(fuzz::transaction::length_of<Rs>(c));
  if (fuzz::transaction::is_read<Rs>(c.op)) {
    return command_packet(c.id, 0x0F, {c.address, length, 0});
  }
  if (fuzz::transaction::is_write(c.op)) {
    Bytes payload = {c.address, length, 1};
    payload.insert(payload.end(), data.begin(), data.end());
    return command_packet(c.id, c.id == kBroadcast ? 0x00 : 0x09, payload);
  }
  if (c.op == Op::kPing) return command_packet(c.id, 0x09, {0, 0, 1});
  if (c.op == Op::kWriteSync) return command_packet(0, 0x00, data);
  return command_packet(c.id, c.address, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  return fuzz::transaction::fuzz_transaction<Rs>(input, size);
}
