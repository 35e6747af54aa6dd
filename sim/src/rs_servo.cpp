#include "rs_servo.h"

#include <cstddef>

namespace servo_sim::rs {

namespace {

constexpr std::uint8_t kHeader0 = 0xFA;
constexpr std::uint8_t kHeader1 = 0xAF;
constexpr std::uint8_t kReplyHeader0 = 0xFD;
constexpr std::uint8_t kReplyHeader1 = 0xDF;

// Flags a host sends: answer with memory from the packet's address and length,
// answer with the 18 bytes from address 42, or stay silent.
constexpr std::uint8_t kFlagReadBlock = 0x0F;
constexpr std::uint8_t kFlagReturnStatus = 0x09;
constexpr std::uint8_t kFlagNoReply = 0x00;

constexpr std::uint8_t kStatusAddress = 42;
constexpr std::uint8_t kStatusLength = 18;

// ID 0 with no reply wanted is the synchronised write: each part carries its
// own servo's ID.
constexpr std::uint8_t kSyncId = 0;

// Header, ID, flag, address, length, count and checksum.
constexpr std::size_t kFrameBytes = 8;
// The longest payload a host sends is 180 bytes; a servo's receive buffer
// holds no more.
constexpr std::size_t kMaxPacket = 180 + 5;

std::uint8_t xor_of(std::span<const std::uint8_t> bytes) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum ^= b;
  return sum;
}

// The payload's length and count fields give its size: a read carries count 0
// and no data, a write count 1 and `length` bytes, a synchronised write
// `count` parts of `length` bytes.
Frame frame(std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && bytes[0] != kHeader0) return {};
  if (bytes.size() > 1 && bytes[1] != kHeader1) return {};
  if (bytes.size() < 7) return {Frame::Kind::kIncomplete, 0};
  const std::size_t size = kFrameBytes + std::size_t{bytes[5]} * bytes[6];
  if (size > kMaxPacket) return {};
  if (bytes.size() < size) return {Frame::Kind::kIncomplete, 0};
  if (xor_of(bytes.subspan(2, size - 3)) != bytes[size - 1]) return {};
  return {Frame::Kind::kPacket, size};
}

std::optional<Reply> reply(std::uint8_t id, const Servo& servo, std::uint8_t address,
                           std::span<const std::uint8_t> data) {
  const Fault& fault = servo.fault;
  std::vector<std::uint8_t> out{kReplyHeader0,
                                kReplyHeader1,
                                fault.reply_id.value_or(id),
                                fault.status.value_or(0),
                                address,
                                static_cast<std::uint8_t>(data.size()),
                                1};
  // Room for all of it first: growing inside insert() trips a false
  // out-of-bounds warning in GCC 12 at -O3.
  out.reserve(out.size() + data.size() + 1);
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(xor_of(std::span(out).subspan(2)));
  apply_checksum_fault(out, fault);
  return send_as_faulted(std::move(out), servo);
}

void synchronised_write(std::uint8_t address, std::uint8_t part_length, std::uint8_t count,
                        std::span<const std::uint8_t> parts, const Hearing& hearing,
                        Servos& servos) {
  if (part_length == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    const auto part = parts.subspan(i * part_length, part_length);
    for (Servo* servo : addressed(servos, part[0], hearing)) servo->write(address, part.subspan(1));
  }
}

void handle(std::span<const std::uint8_t> packet, const Hearing& hearing, Servos& servos,
            std::vector<Reply>& replies) {
  const std::uint8_t id = packet[2];
  const std::uint8_t flag = packet[3];
  const std::uint8_t address = packet[4];
  const std::uint8_t length = packet[5];
  const std::uint8_t count = packet[6];
  const auto data = packet.subspan(7, packet.size() - kFrameBytes);

  if (id == kSyncId && flag == kFlagNoReply) {
    synchronised_write(address, length, count, data, hearing, servos);
    return;
  }
  for (Servo* servo : addressed(servos, id, hearing)) {
    // Only a single-part payload is data for this servo.
    if (count == 1) servo->write(address, data);
    if (id == kBroadcastId) continue;
    std::optional<Reply> answer;
    if (flag == kFlagReadBlock) {
      answer = reply(id, *servo, address, servo->read(address, length));
    } else if (flag == kFlagReturnStatus) {
      answer = reply(id, *servo, kStatusAddress, servo->read(kStatusAddress, kStatusLength));
    }
    if (answer) replies.push_back(std::move(*answer));
  }
}

}  // namespace

const ProtocolRules& rules() {
  static constexpr ProtocolRules kRules{frame, handle};
  return kRules;
}

}  // namespace servo_sim::rs
