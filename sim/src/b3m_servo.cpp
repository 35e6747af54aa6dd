#include "b3m_servo.h"

#include <cstddef>

namespace servo_sim::b3m {

namespace {

constexpr std::uint8_t kRead = 0x03;
constexpr std::uint8_t kWrite = 0x04;
// A reply's command is the command answered with this bit set.
constexpr std::uint8_t kReplyBit = 0x80;
// Hosts send every command with this option byte; requiring it keeps stray
// bytes from passing for a packet.
constexpr std::uint8_t kOption = 0x80;

// Size, command, option, ID and checksum.
constexpr std::size_t kFrameBytes = 5;

std::uint8_t sum_of(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (std::uint8_t b : bytes) sum += b;
  return static_cast<std::uint8_t>(sum);
}

Frame frame(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return {Frame::Kind::kIncomplete, 0};
  const std::size_t size = bytes[0];
  if (size < kFrameBytes) return {};
  if (bytes.size() > 2 && bytes[2] != kOption) return {};
  if (bytes.size() < size) return {Frame::Kind::kIncomplete, 0};
  if (sum_of(bytes.first(size - 1)) != bytes[size - 1]) return {};
  return {Frame::Kind::kPacket, size};
}

std::optional<Reply> reply(std::uint8_t command, std::uint8_t id, const Servo& servo,
                           std::span<const std::uint8_t> data) {
  const Fault& fault = servo.fault;
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(kFrameBytes + data.size()),
                                fault.command.value_or(command | kReplyBit),
                                fault.status.value_or(0), fault.reply_id.value_or(id)};
  // Room for all of it first: growing inside insert() trips a false
  // out-of-bounds warning in GCC 12 at -O3.
  out.reserve(out.size() + data.size() + 1);
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(sum_of(out));
  apply_checksum_fault(out, fault);
  return send_as_faulted(std::move(out), servo);
}

void read(std::uint8_t id, std::span<Servo* const> targets, std::span<const std::uint8_t> payload,
          std::vector<Reply>& replies) {
  if (payload.size() != 2 || id == kBroadcastId) return;
  for (Servo* servo : targets) {
    auto answer = reply(kRead, id, *servo, servo->read(payload[0], payload[1]));
    if (answer) replies.push_back(std::move(*answer));
  }
}

// The payload is the first servo's data, then each further servo's ID and
// data, then the address and the number of servos; every part has the same
// length. Only a write to one servo by its own ID is answered.
void write(std::uint8_t id, std::span<Servo* const> targets, std::span<const std::uint8_t> payload,
           const Hearing& hearing, Servos& servos, std::vector<Reply>& replies) {
  if (payload.size() < 2) return;
  const std::uint8_t address = payload[payload.size() - 2];
  const std::size_t count = payload.back();
  // The first servo's ID is the packet's, so the parts with their IDs are one
  // byte longer than the payload before the address.
  const std::size_t parts_bytes = payload.size() - 1;
  if (count == 0 || parts_bytes % count != 0) return;
  const std::size_t data_length = parts_bytes / count - 1;

  for (Servo* servo : targets) {
    servo->write(address, payload.first(data_length));
    if (count == 1 && id != kBroadcastId) {
      auto answer = reply(kWrite, id, *servo, {});
      if (answer) replies.push_back(std::move(*answer));
    }
  }
  for (std::size_t i = 1; i < count; ++i) {
    const auto part = payload.subspan(data_length + (i - 1) * (data_length + 1), data_length + 1);
    for (Servo* servo : addressed(servos, part[0], hearing)) servo->write(address, part.subspan(1));
  }
}

void handle(std::span<const std::uint8_t> packet, const Hearing& hearing, Servos& servos,
            std::vector<Reply>& replies) {
  const std::uint8_t command = packet[1];
  const std::uint8_t id = packet[3];
  const auto payload = packet.subspan(4, packet.size() - kFrameBytes);
  const std::vector<Servo*> targets = addressed(servos, id, hearing);
  // Other commands are heard but not understood by these servos: no effect,
  // no answer.
  if (command == kRead) read(id, targets, payload, replies);
  if (command == kWrite) write(id, targets, payload, hearing, servos, replies);
}

}  // namespace

const ProtocolRules& rules() {
  static constexpr ProtocolRules kRules{frame, handle};
  return kRules;
}

}  // namespace servo_sim::b3m
