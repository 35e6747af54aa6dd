// The B3M word read as the benchmark drives it, framed with the B3M packet
// rules.
#include <algorithm>

#include "b3m_description.h"
#include "b3m_packets.h"
#include "dunmere_calls.h"
#include "protocols.h"

namespace bench {

namespace {

namespace b3m = packets::b3m;

// 07 03 80 id address 02 sum  ->  07 83 00 id d0 d1 sum
constexpr std::uint8_t kWordLength = 2;
constexpr std::size_t kRequestSize = b3m::packet_size(b3m::kReadPayload);
constexpr std::size_t kReplySize = b3m::packet_size(kWordLength);

void request(std::uint8_t id, std::uint8_t address, std::uint8_t* out) {
  const std::uint8_t head[] = {static_cast<std::uint8_t>(kRequestSize),
                               b3m::kCommandRead,
                               b3m::kOption,
                               id,
                               address,
                               kWordLength};
  std::copy(std::begin(head), std::end(head), out);
  out[sizeof head] = b3m::checksum(head);
}

bool answer(const std::uint8_t* request, std::uint8_t* reply) {
  const std::span<const std::uint8_t> packet(request, kRequestSize);
  if (packet[b3m::kSizeOffset] != kRequestSize ||
      packet[b3m::kCommandOffset] != b3m::kCommandRead ||
      packet[b3m::kDataOffset + 1] != kWordLength || !b3m::checksum_ok(packet))
    return false;
  const std::uint8_t id = packet[b3m::kIdOffset];
  const std::uint8_t address = packet[b3m::kDataOffset];
  // The servo's status is clear. Built in place: the heap part counts every
  // allocation in the process, the responder's too.
  const std::uint8_t head[] = {
      static_cast<std::uint8_t>(kReplySize), b3m::reply_to(b3m::kCommandRead), 0, id, id, address};
  std::copy(std::begin(head), std::end(head), reply);
  reply[sizeof head] = b3m::checksum(head);
  return true;
}

// ID lo hi for each servo, then address and count; on the wire size, command,
// option, payload, checksum.
std::size_t sync_payload(const std::uint8_t* ids, const std::uint16_t* words, std::size_t count,
                         std::uint8_t address, std::uint8_t* out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    out[n++] = ids[i];
    out[n++] = static_cast<std::uint8_t>(words[i] & 0xFF);
    out[n++] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  out[n++] = address;
  out[n++] = static_cast<std::uint8_t>(count);
  return n;
}

}  // namespace

extern const Protocol kB3mProtocol;
const Protocol kB3mProtocol = {.description = &protocols::b3m::kDescription,
                               .calls = &protocols::kDunmereCalls,
                               .library_path = SERVO_BENCH_LIBRARY,
                               .word_read = "B3M_ReadWordData",
                               .receive = "B3M_RxPacket",
                               .request_size = kRequestSize,
                               .reply_size = kReplySize,
                               .request = request,
                               .answer = answer,
                               .sync_payload = sync_payload,
                               // The frame less its ID byte: the first servo's
                               // ID leads the payload.
                               .sync_framing = b3m::kFrameBytes - 1};

}  // namespace bench
