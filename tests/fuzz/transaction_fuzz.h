// Every transaction and the raw send of one protocol, with any ID, address,
// length, budget and data; the line holds noise before the request and then
// any byte stream, cut into chunks at any virtual times, as the answer.
// transaction_fuzz.cpp instantiates it with one protocol's table
// (rs_fuzz_table.h, b3m_fuzz_table.h).
//
// Input (fuzz_input.h): operation, options, ID, address (the flag or command
// of a raw send), length (number), budget (number), the status word's value
// beforehand (u16), line bits, the data the call sends (data_size bytes), a
// byte whose low two bits count the noise chunks, those chunks, then the
// chunks of the answer.
//
// The protocol's library header comes first: its ComPort and StatusFlag bits.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "receive_properties.h"
#include "scripted_session.h"

namespace fuzz::transaction {

// The input's operation byte picks one of the first Protocol::kOps.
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
  kCalcTimeout,
};

// The low four bits are line refusals (scripted_session.h).
enum Option : std::uint8_t {
  kNullPort = 0x10,
  kNullData = 0x20,  // the destination, source or payload pointer
  kNoStatus = 0x40,
};

// Destinations, sources and payloads are allocated at exactly their stated
// length up to this, past which every operation refuses the length anyway.
inline constexpr std::int32_t kLargestData = 512;
inline constexpr std::uint8_t kBroadcast = 0xFF;
inline constexpr std::uint8_t kCanary = 0xA5;

struct Call {
  Op op;
  std::uint8_t options;
  std::uint8_t id;
  std::uint8_t address;
  std::int32_t length;
  std::int32_t budget;
};

// A protocol whose ping is a one-byte read (Protocol::kPingReads) has it
// checked and answered as one.
template <typename Protocol>
bool is_read(Op op) {
  return op == Op::kReadBlock || op == Op::kReadWord || op == Op::kReadByte ||
         (Protocol::kPingReads && op == Op::kPing);
}
inline bool is_write(Op op) {
  return op == Op::kWriteBlock || op == Op::kWriteWord || op == Op::kWriteByte;
}

// The length the operation works with: the word and byte variants, and a
// ping that reads, fix theirs.
template <typename Protocol>
std::int32_t length_of(const Call& c) {
  if (c.op == Op::kReadWord || c.op == Op::kWriteWord) return 2;
  if (c.op == Op::kReadByte || c.op == Op::kWriteByte) return 1;
  if (Protocol::kPingReads && c.op == Op::kPing) return 1;
  return c.length;
}

inline std::size_t allocation_for(std::int32_t length) {
  return static_cast<std::size_t>(std::clamp(length, 0, kLargestData));
}

// Data bytes the input carries: what a write or send puts on the line.
template <typename Protocol>
std::size_t data_size(const Call& c) {
  if (is_write(c.op) || c.op == Op::kWriteSync || c.op == Op::kTxPacket) {
    return allocation_for(length_of<Protocol>(c));
  }
  return 0;
}

inline bool data_pointer_null(const Call& c) {
  // The word and byte writes send from their own value; a ping has no
  // pointer of the caller's.
  return (c.options & kNullData) != 0 && c.op != Op::kWriteWord && c.op != Op::kWriteByte &&
         c.op != Op::kPing;
}

template <typename Protocol>
bool awaits_reply(const Call& c) {
  return is_read<Protocol>(c.op) || c.op == Op::kPing || (is_write(c.op) && c.id != kBroadcast);
}

template <typename Protocol>
bool run(const Call& c, ComPort* port, std::uint8_t* destination, const Bytes& data,
         const std::uint8_t* source, std::uint16_t* status) {
  switch (c.op) {
    case Op::kReadBlock:
      return Protocol::kCalls.read_block(port, c.id, c.address, destination, c.length, c.budget,
                                         status);
    case Op::kReadWord:
      return Protocol::kCalls.read_word(port, c.id, c.address, destination, c.budget, status);
    case Op::kReadByte:
      return Protocol::kCalls.read_byte(port, c.id, c.address, destination, c.budget, status);
    case Op::kWriteBlock:
      return Protocol::kCalls.write_block(port, c.id, c.address, source, c.length, c.budget,
                                          status);
    case Op::kWriteWord:
      return Protocol::kCalls.write_word(port, c.id, c.address,
                                         static_cast<std::uint16_t>(data[0] | data[1] << 8),
                                         c.budget, status);
    case Op::kWriteByte:
      return Protocol::kCalls.write_byte(port, c.id, c.address, data[0], c.budget, status);
    case Op::kPing:
      return Protocol::kCalls.ping(port, c.id, c.budget, status);
    case Op::kWriteSync:
      return Protocol::kCalls.write_sync(port, source, c.length, status);
    case Op::kTxPacket:
      return Protocol::kCalls.tx_packet(port, c.id, c.address, source, c.length, status);
    case Op::kCalcTimeout:
      break;
  }
  return false;
}

// Protocol: the library's calls (kCalls, library_calls.h), its
// oracle's rules (receive_properties.h) and seal; kOps, kPingReads; whether the raw
// send leaves the caller's word as it was (kRawSendKeepsWord); the reply
// buffers of reads and of acknowledgements (kReadBuffer, kAckBuffer), an
// acknowledgement's size (kAckSize), the frame bytes around a read's data
// (kReadOverhead), where the data and the ID stand in a reply (kDataOffset,
// kIdOffset); refused_by_checks and expected_request for a call, and
// right_command for a reply to it. Operations past kTxPacket go to
// Protocol::check_other.
template <typename Protocol>
int fuzz_transaction(const std::uint8_t* input, std::size_t size) {
  Input in(input, size);
  Call c{};
  c.op = static_cast<Op>(in.byte() % Protocol::kOps);
  c.options = in.byte();
  c.id = in.byte();
  c.address = in.byte();
  c.length = in.number();
  c.budget = in.number();
  const std::uint16_t before = in.u16();
  const std::uint8_t line_bits = in.byte();
  const Bytes data = in.bytes(data_size<Protocol>(c));
  std::vector<Chunk> noise;
  for (int n = in.byte() & 0x03; n > 0; --n) noise.push_back(in.chunk(0));
  std::vector<Chunk> answer = in.chunks();
  if ((line_bits & kSealFirstFrame) != 0) seal_stream(answer, Protocol::seal);
  const LineBytes line(answer);

  Session session(Protocol::kCalls.open, Protocol::kCalls.close);
  ComPort* port = (c.options & kNullPort) != 0 ? nullptr : session.port();
  if constexpr (Protocol::kOps > static_cast<std::uint8_t>(Op::kCalcTimeout)) {
    if (c.op > Op::kTxPacket) {
      Protocol::check_other(c, port);
      return 0;
    }
  }
  // Noise already in the driver's input when the call starts: the send must
  // purge it, so the receive sees the answer alone.
  for (Chunk& chunk : noise) chunk.at_ms = 0;
  Session::put_on_line(noise);
  Session::answer_first_write(answer);
  Session::refuse(c.options);

  // Every buffer the caller owns is its own allocation, exactly its size.
  const std::size_t dst_size =
      is_read<Protocol>(c.op) && c.op != Op::kPing ? allocation_for(length_of<Protocol>(c)) : 0;
  auto destination = std::make_unique<std::uint8_t[]>(dst_size);
  std::fill_n(destination.get(), dst_size, kCanary);
  auto source = std::make_unique<std::uint8_t[]>(data.size());
  std::copy(data.begin(), data.end(), source.get());
  auto status = std::make_unique<std::uint16_t>(before);
  const bool has_status = (c.options & kNoStatus) == 0;
  const bool null_data = data_pointer_null(c);

  const bool ok =
      run<Protocol>(c, port, null_data ? nullptr : destination.get(), data,
                    null_data ? nullptr : source.get(), has_status ? status.get() : nullptr);
  const double took_ms = scripted::now_ms();
  const Bytes taken = Session::taken_off_line();
  const std::vector<scripted::Event> writes = Session::writes();
  const auto destination_untouched = [&] {
    return std::all_of(destination.get(), destination.get() + dst_size,
                       [](std::uint8_t b) { return b == kCanary; });
  };

  if (const std::uint16_t refused = Protocol::refused_by_checks(c, data); refused != 0) {
    FUZZ_CHECK(!ok);
    FUZZ_CHECK(writes.empty() && taken.empty());
    FUZZ_CHECK(!has_status || *status == refused);
    FUZZ_CHECK(destination_untouched());
    return 0;
  }

  // One request, well formed, whatever happens to it. A raw send that keeps
  // the caller's word leaves it as it was unless its write fails.
  const std::uint16_t clean = Protocol::kRawSendKeepsWord && c.op == Op::kTxPacket ? before : 0;
  FUZZ_CHECK(writes.size() == 1);
  FUZZ_CHECK(writes[0].bytes == Protocol::expected_request(c, data));
  if ((c.options & kRefuseWrite) != 0) {
    FUZZ_CHECK(!ok && taken.empty() && destination_untouched());
    FUZZ_CHECK(!has_status || *status == PortError);
    return 0;
  }
  if ((c.options & kShortWrite) != 0) {
    // A short write fails without a bit, and no reply is waited for.
    FUZZ_CHECK(!ok && taken.empty() && destination_untouched());
    FUZZ_CHECK(!has_status || *status == clean);
    return 0;
  }
  if (!awaits_reply<Protocol>(c)) {
    FUZZ_CHECK(ok && taken.empty());
    FUZZ_CHECK(!has_status || *status == clean);
    return 0;
  }

  // The receive is judged as the raw one is; then the transaction's own
  // verdict on a sound reply, and the one bit it adds for it.
  const bool read = is_read<Protocol>(c.op);
  const std::int32_t reply_buffer = read ? Protocol::kReadBuffer : Protocol::kAckBuffer;
  const bool received_ok = Protocol::reply_ok(taken, reply_buffer);
  const std::size_t wanted =
      read ? static_cast<std::size_t>(length_of<Protocol>(c)) + Protocol::kReadOverhead
           : Protocol::kAckSize;
  std::uint16_t added = 0;
  bool expect_ok = received_ok;
  if (received_ok) {
    const bool same_id = taken[Protocol::kIdOffset] == c.id;
    const bool right_size = taken.size() == wanted;
    const bool right_command = Protocol::right_command(c, taken);
    expect_ok = same_id && right_size && right_command;
    // A read checks the ID first, a write the length.
    if (read) {
      added = !same_id ? IdMismatch : !right_size ? LengthError : !right_command ? HeaderError : 0;
    } else if (is_write(c.op)) {
      added = !right_size ? LengthError : !same_id ? IdMismatch : !right_command ? HeaderError : 0;
    }
  }
  FUZZ_CHECK(ok == expect_ok);
  FUZZ_CHECK(!has_status || (*status & added) == added);
  const bool line_works = (c.options & (kRefuseRead | kRefuseTimeouts)) == 0;
  check_receive<Protocol>({received_ok, static_cast<std::uint16_t>(*status & ~added), has_status,
                           taken, line, c.budget, reply_buffer, took_ms, line_works});

  if (dst_size > 0 && ok) {
    FUZZ_CHECK(std::equal(destination.get(), destination.get() + dst_size,
                          taken.begin() + Protocol::kDataOffset));
  } else {
    FUZZ_CHECK(destination_untouched());
  }
  return 0;
}

}  // namespace fuzz::transaction
