#include "b3m_servo.h"

#include <cstddef>

#include "b3m_packets.h"

namespace servo_sim::b3m {

namespace {

namespace packets_b3m = packets::b3m;

std::optional<Reply> reply(std::uint8_t command, std::uint8_t id, const Servo& servo,
                           std::span<const std::uint8_t> data) {
  const Fault& fault = servo.fault;
  std::vector<std::uint8_t> out =
      packets_b3m::reply_packet(fault.command.value_or(packets_b3m::reply_to(command)),
                                servo.reply_status(), fault.reply_id.value_or(id), data);
  apply_checksum_fault(out, fault);
  return send_as_faulted(std::move(out), servo);
}

void read(std::uint8_t id, std::span<Servo* const> targets, std::span<const std::uint8_t> payload,
          std::vector<Reply>& replies) {
  if (payload.size() != packets_b3m::kReadPayload || id == kBroadcastId) return;
  for (Servo* servo : targets) {
    auto answer = reply(packets_b3m::kCommandRead, id, *servo, servo->read(payload[0], payload[1]));
    if (answer) replies.push_back(std::move(*answer));
  }
}

// The payload is the first servo's data, then each further servo's ID and
// data, then the address and the number of servos; every part has the same
// length. Only a write to one servo by its own ID is answered.
void write(std::uint8_t id, std::span<Servo* const> targets, std::span<const std::uint8_t> payload,
           const Hearing& hearing, Servos& servos, std::vector<Reply>& replies) {
  if (payload.size() < packets_b3m::kWriteTail) return;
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
      auto answer = reply(packets_b3m::kCommandWrite, id, *servo, {});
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
  const std::uint8_t command = packet[packets_b3m::kCommandOffset];
  const std::uint8_t id = packet[packets_b3m::kIdOffset];
  const auto payload =
      packet.subspan(packets_b3m::kDataOffset, packet.size() - packets_b3m::kFrameBytes);
  const std::vector<Servo*> targets = addressed(servos, id, hearing);
  // Other commands are heard but not understood by these servos: no effect,
  // no answer.
  if (command == packets_b3m::kCommandRead) read(id, targets, payload, replies);
  if (command == packets_b3m::kCommandWrite) write(id, targets, payload, hearing, servos, replies);
}

}  // namespace

const ProtocolRules& rules() {
  static constexpr ProtocolRules kRules{
      Protocol::kB3m, checked_frame<packets_b3m::command_frame, packets_b3m::checksum_ok>, handle};
  return kRules;
}

}  // namespace servo_sim::b3m
