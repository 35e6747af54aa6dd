// The RS word read as the benchmark drives it, framed with the RS packet rules.
#include <algorithm>

#include "kovent_calls.h"
#include "protocols.h"
#include "rs_description.h"
#include "rs_packets.h"

namespace bench {

namespace {

namespace rs = packets::rs;

// FA AF id 0F address 02 00 xor  ->  FD DF id 00 address 02 01 d0 d1 xor
constexpr std::uint8_t kWordLength = 2;
constexpr std::size_t kRequestSize = rs::command_size(rs::kAccessFields);
constexpr std::size_t kReplySize = rs::return_size(kWordLength);

void request(std::uint8_t id, std::uint8_t address, std::uint8_t* out) {
  const std::uint8_t head[] = {rs::kCommandHeader[0],
                               rs::kCommandHeader[1],
                               id,
                               rs::kFlagReturnBlock,
                               address,
                               kWordLength,
                               0};
  std::copy(std::begin(head), std::end(head), out);
  out[sizeof head] = rs::checksum(head);
}

bool answer(const std::uint8_t* request, std::uint8_t* reply) {
  const std::span<const std::uint8_t> packet(request, kRequestSize);
  if (rs::command_frame(packet).verdict != packets::Frame::Verdict::kPacket ||
      !rs::checksum_ok(packet) || packet[rs::kFlagOffset] != rs::kFlagReturnBlock ||
      packet[rs::kLengthOffset] != kWordLength)
    return false;
  const std::uint8_t id = packet[rs::kIdOffset];
  const std::uint8_t address = packet[rs::kAddressOffset];
  // The servo's flags are clear and the count is 1. Built in place: the
  // heap part counts every allocation in the process, the responder's too.
  const std::uint8_t head[] = {
      rs::kReturnHeader[0], rs::kReturnHeader[1], id, 0, address, kWordLength, 1, id, address};
  std::copy(std::begin(head), std::end(head), reply);
  reply[sizeof head] = rs::checksum(head);
  return true;
}

// address, part length (ID and word), count, then ID lo hi for each servo;
// on the wire FA AF 00 00 payload checksum.
std::size_t sync_payload(const std::uint8_t* ids, const std::uint16_t* words, std::size_t count,
                         std::uint8_t address, std::uint8_t* out) {
  std::size_t n = 0;
  out[n++] = address;
  out[n++] = 1 + kWordLength;
  out[n++] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[n++] = ids[i];
    out[n++] = static_cast<std::uint8_t>(words[i] & 0xFF);
    out[n++] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  return n;
}

}  // namespace

extern const Protocol kRsProtocol;
const Protocol kRsProtocol = {.description = &protocols::rs::kDescription,
                              .calls = &protocols::kKoventCalls,
                              .library_path = SERVO_BENCH_LIBRARY,
                              .word_read = "RS_ReadWordData",
                              .receive = "RS_RxPacket",
                              .request_size = kRequestSize,
                              .reply_size = kReplySize,
                              .request = request,
                              .answer = answer,
                              .sync_payload = sync_payload,
                              .sync_framing = rs::kCommandOverhead};

}  // namespace bench
