// Every RS transaction and the raw send, with any ID, address, length, budget
// and data; the line holds noise before the request and then any byte stream,
// cut into chunks at any virtual times, as the answer.
//
// Input (fuzz_input.h): operation, options, ID, address (the flag of a raw
// send), length (number), budget (number), the status word's value beforehand
// (u16), line bits, the data the call sends (data_size bytes), a byte whose
// low two bits count the noise chunks, those chunks, then the chunks of the
// answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "kovent.h"
#include "rs_oracle.h"
#include "scripted_session.h"

namespace {

using fuzz::Bytes;

enum class Op : std::uint8_t {
  kReadBlock,
  kReadWord,
  kReadByte,
  kWriteBlock,
  kWriteWord,
  kWriteByte,
  kPing,
  kWriteSync,
  kTxPacket,
  kCount
};

// The low four bits are line refusals (scripted_session.h).
enum Option : std::uint8_t {
  kNullPort = 0x10,
  kNullData = 0x20,  // the destination, source or payload pointer
  kNoStatus = 0x40,
};

// Destinations, sources and payloads are allocated at exactly their stated
// length up to this, past which every operation refuses the length anyway.
constexpr std::int32_t kLargestData = 512;
constexpr std::uint8_t kBroadcast = 0xFF;
constexpr std::uint8_t kCanary = 0xA5;

struct Call {
  Op op;
  std::uint8_t options;
  std::uint8_t id;
  std::uint8_t address;
  std::int32_t length;
  std::int32_t budget;
};

bool is_read(Op op) {
  return op == Op::kReadBlock || op == Op::kReadWord || op == Op::kReadByte;
}
bool is_write(Op op) {
  return op == Op::kWriteBlock || op == Op::kWriteWord || op == Op::kWriteByte;
}

// The length the operation works with: the word and byte variants fix theirs.
std::int32_t length_of(const Call& c) {
  if (c.op == Op::kReadWord || c.op == Op::kWriteWord) return 2;
  if (c.op == Op::kReadByte || c.op == Op::kWriteByte) return 1;
  return c.length;
}

std::size_t allocation_for(std::int32_t length) {
  return static_cast<std::size_t>(std::clamp(length, 0, kLargestData));
}

// Data bytes the input carries: what a write or send puts on the line.
std::size_t data_size(const Call& c) {
  if (c.op == Op::kWriteBlock || c.op == Op::kWriteSync || c.op == Op::kTxPacket) {
    return allocation_for(c.length);
  }
  return c.op == Op::kWriteWord || c.op == Op::kWriteByte ? allocation_for(length_of(c)) : 0;
}

bool data_pointer_null(const Call& c) {
  // The word and byte writes send from their own value.
  return (c.options & kNullData) != 0 && c.op != Op::kWriteWord && c.op != Op::kWriteByte;
}

// The flag a failed argument check stores (the send's own length check
// included, since it too fails before a byte moves), or 0.
std::uint16_t refused_by_checks(const Call& c, const Bytes& data) {
  if ((c.options & kNullPort) != 0) return NullHandle;
  const std::int32_t length = length_of(c);
  const bool null_data = data_pointer_null(c);
  if (is_read(c.op)) {
    if (c.id == kBroadcast) return BroadcastRead;
    if (length < 1 || length > 180) return LengthError;
    return null_data ? PortError : 0;
  }
  if (is_write(c.op)) {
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
Bytes expected_request(const Call& c, const Bytes& data) {
  const auto length = static_cast<std::uint8_t>(length_of(c));
  if (is_read(c.op)) return command_packet(c.id, 0x0F, {c.address, length, 0});
  if (is_write(c.op)) {
    Bytes payload = {c.address, length, 1};
    payload.insert(payload.end(), data.begin(), data.end());
    return command_packet(c.id, c.id == kBroadcast ? 0x00 : 0x09, payload);
  }
  if (c.op == Op::kPing) return command_packet(c.id, 0x09, {0, 0, 1});
  if (c.op == Op::kWriteSync) return command_packet(0, 0x00, data);
  return command_packet(c.id, c.address, data);
}

bool awaits_reply(const Call& c) {
  return is_read(c.op) || c.op == Op::kPing || (is_write(c.op) && c.id != kBroadcast);
}

bool run(const Call& c, ComPort* port, std::uint8_t* destination, const Bytes& data,
         const std::uint8_t* source, std::uint16_t* status) {
  switch (c.op) {
    case Op::kReadBlock:
      return RS_ReadBlockData(port, c.id, c.address, destination, c.length, c.budget, status);
    case Op::kReadWord:
      return RS_ReadWordData(port, c.id, c.address, destination, c.budget, status);
    case Op::kReadByte:
      return RS_ReadByteData(port, c.id, c.address, destination, c.budget, status);
    case Op::kWriteBlock:
      return RS_WriteBlockData(port, c.id, c.address, source, c.length, c.budget, status);
    case Op::kWriteWord:
      return RS_WriteWordData(port, c.id, c.address,
                              static_cast<std::uint16_t>(data[0] | data[1] << 8), c.budget, status);
    case Op::kWriteByte:
      return RS_WriteByteData(port, c.id, c.address, data[0], c.budget, status);
    case Op::kPing:
      return RS_Ping(port, c.id, c.budget, status);
    case Op::kWriteSync:
      return RS_WriteSyncData(port, source, c.length, status);
    case Op::kTxPacket:
      return RS_TxPacket(port, c.id, c.address, source, c.length, status);
    case Op::kCount:
      break;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  fuzz::Input in(input, size);
  Call c{};
  c.op = static_cast<Op>(in.byte() % static_cast<std::uint8_t>(Op::kCount));
  c.options = in.byte();
  c.id = in.byte();
  c.address = in.byte();
  c.length = in.number();
  c.budget = in.number();
  const std::uint16_t before = in.u16();
  const std::uint8_t line_bits = in.byte();
  const Bytes data = in.bytes(data_size(c));
  std::vector<fuzz::Chunk> noise;
  for (int n = in.byte() & 0x03; n > 0; --n) noise.push_back(in.chunk(0));
  std::vector<fuzz::Chunk> answer = in.chunks();
  if ((line_bits & fuzz::kSealFirstFrame) != 0) fuzz::seal_stream(answer, fuzz::rs::seal);
  const fuzz::LineBytes line(answer);

  fuzz::Session session(RS_OpenPort, RS_ClosePort);
  // Noise already in the driver's input when the call starts: the send must
  // purge it, so the receive sees the answer alone.
  for (fuzz::Chunk& chunk : noise) chunk.at_ms = 0;
  fuzz::Session::put_on_line(noise);
  fuzz::Session::answer_first_write(answer);
  fuzz::Session::refuse(c.options);

  // Every buffer the caller owns is its own allocation, exactly its size.
  const std::size_t dst_size = is_read(c.op) ? allocation_for(length_of(c)) : 0;
  auto destination = std::make_unique<std::uint8_t[]>(dst_size);
  std::fill_n(destination.get(), dst_size, kCanary);
  auto source = std::make_unique<std::uint8_t[]>(data.size());
  std::copy(data.begin(), data.end(), source.get());
  auto status = std::make_unique<std::uint16_t>(before);
  const bool has_status = (c.options & kNoStatus) == 0;
  const bool null_data = data_pointer_null(c);

  const bool ok = run(c, (c.options & kNullPort) != 0 ? nullptr : session.port(),
                      null_data ? nullptr : destination.get(), data,
                      null_data ? nullptr : source.get(), has_status ? status.get() : nullptr);
  const double took_ms = scripted::now_ms();
  const Bytes taken = fuzz::Session::taken_off_line();
  const std::vector<scripted::Event> writes = fuzz::Session::writes();
  const auto destination_untouched = [&] {
    return std::all_of(destination.get(), destination.get() + dst_size,
                       [](std::uint8_t b) { return b == kCanary; });
  };

  if (const std::uint16_t refused = refused_by_checks(c, data); refused != 0) {
    FUZZ_CHECK(!ok);
    FUZZ_CHECK(writes.empty() && taken.empty());
    FUZZ_CHECK(!has_status || *status == refused);
    FUZZ_CHECK(destination_untouched());
    return 0;
  }

  // One request, well formed, whatever happens to it.
  FUZZ_CHECK(writes.size() == 1);
  FUZZ_CHECK(writes[0].bytes == expected_request(c, data));
  if ((c.options & fuzz::kRefuseWrite) != 0) {
    FUZZ_CHECK(!ok && taken.empty() && destination_untouched());
    FUZZ_CHECK(!has_status || *status == PortError);
    return 0;
  }
  if ((c.options & fuzz::kShortWrite) != 0) {
    // A short write fails without a bit, and no reply is waited for.
    FUZZ_CHECK(!ok && taken.empty() && destination_untouched());
    FUZZ_CHECK(!has_status || *status == 0);
    return 0;
  }
  if (!awaits_reply(c)) {
    FUZZ_CHECK(ok && taken.empty());
    FUZZ_CHECK(!has_status || *status == 0);
    return 0;
  }

  // The receive is judged as the raw one is; then the transaction's own
  // verdict on a sound reply, and the one bit it adds for it.
  const std::int32_t reply_buffer = is_read(c.op) ? 256 : 32;
  const bool received_ok = fuzz::rs::reply_ok(taken, reply_buffer);
  const std::size_t wanted = is_read(c.op) ? static_cast<std::size_t>(length_of(c)) + 8 : 26;
  std::uint16_t added = 0;
  bool expect_ok = received_ok;
  if (received_ok) {
    const bool same_id = taken[2] == c.id;
    const bool right_size = taken.size() == wanted;
    expect_ok = same_id && right_size;
    if (is_read(c.op)) {
      added = !same_id ? IdMismatch : (!right_size ? LengthError : 0);
    } else if (is_write(c.op)) {
      added = !right_size ? LengthError : (!same_id ? IdMismatch : 0);
    }
  }
  FUZZ_CHECK(ok == expect_ok);
  FUZZ_CHECK(!has_status || (*status & added) == added);
  const bool line_works = (c.options & (fuzz::kRefuseRead | fuzz::kRefuseTimeouts)) == 0;
  fuzz::rs::check_receive({received_ok, static_cast<std::uint16_t>(*status & ~added), has_status,
                           taken, line, c.budget, reply_buffer, took_ms, line_works});

  if (is_read(c.op) && ok) {
    FUZZ_CHECK(std::equal(destination.get(), destination.get() + dst_size, taken.begin() + 7));
  } else {
    FUZZ_CHECK(destination_untouched());
  }
  return 0;
}
