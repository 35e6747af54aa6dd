/*
 * Applies one checked RS packet to the servos' memory and builds the return packets it earns. A
 * synchronised write hands each part to the servo it names and ends there; any other packet is
 * written first if it carries a single part, then answered as its flag asks. Each answer passes
 * through the servo's faults before it joins the reply list. rules() gives the bus this handler
 * together with the framing and checksum check.
 */
#include "rs_servo.h"

#include <cstddef>

#include "rs_packets.h"

namespace servo_sim::rs {

namespace {

namespace packets_rs = packets::rs;

// The acknowledgement carries the 18 bytes from address 42.
constexpr std::uint8_t kStatusAddress = 42;

std::optional<Reply> reply(std::uint8_t id, const Servo& servo, std::uint8_t address,
                           std::span<const std::uint8_t> data) {
  const Fault& fault = servo.fault;
  std::vector<std::uint8_t> out =
      packets_rs::return_packet(fault.reply_id.value_or(id), servo.reply_status(), address, data);
  // Must come before the faults on the line: after a cut, the last byte would no longer be the
  // checksum.
  apply_checksum_fault(out, fault);
  return send_as_faulted(std::move(out), servo);
}

void synchronised_write(std::uint8_t address, std::uint8_t part_length, std::uint8_t count,
                        std::span<const std::uint8_t> parts, const Hearing& hearing,
                        Servos& servos) {
  // A part begins with the servo's ID, so an empty one has no part[0] to read.
  if (part_length == 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    // With a part length of 3, part 1 is bytes 3 to 5: the ID, then two data bytes.
    const auto part = parts.subspan(i * part_length, part_length);
    for (Servo* servo : addressed(servos, part[0], hearing)) servo->write(address, part.subspan(1));
  }
}

void handle(std::span<const std::uint8_t> packet, const Hearing& hearing, Servos& servos,
            std::vector<Reply>& replies) {
  const std::uint8_t id = packet[packets_rs::kIdOffset];
  const std::uint8_t flag = packet[packets_rs::kFlagOffset];
  const std::uint8_t address = packet[packets_rs::kAddressOffset];
  const std::uint8_t length = packet[packets_rs::kLengthOffset];
  const std::uint8_t count = packet[packets_rs::kCountOffset];
  const auto data =
      packet.subspan(packets_rs::kDataOffset, packet.size() - packets_rs::kFrameBytes);

  if (id == packets_rs::kSyncId && flag == packets_rs::kFlagNoReply) {
    synchronised_write(address, length, count, data, hearing, servos);
    return;
  }
  for (Servo* servo : addressed(servos, id, hearing)) {
    // Only a single-part payload is data for this servo.
    if (count == 1) servo->write(address, data);
    // Every servo that hears a broadcast applies it, but none answers.
    if (id == kBroadcastId) continue;
    std::optional<Reply> answer;
    if (flag == packets_rs::kFlagReturnBlock) {
      answer = reply(id, *servo, address, servo->read(address, length));
    } else if (flag == packets_rs::kFlagAcknowledge) {
      answer = reply(id, *servo, kStatusAddress,
                     servo->read(kStatusAddress, packets_rs::kAckDataLength));
    }
    if (answer) replies.push_back(std::move(*answer));
  }
}

}  // namespace

const ProtocolRules& rules() {
  static constexpr ProtocolRules kRules{
      Protocol::kRs, checked_frame<packets_rs::command_frame, packets_rs::checksum_ok>, handle};
  return kRules;
}

}  // namespace servo_sim::rs
