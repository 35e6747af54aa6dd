// The B3M word read as the benchmark drives it.
#include "dunmere.h"
#include "protocols.h"
#include "servo_sim/bus.h"

namespace bench {

namespace {

std::uint8_t sum_of(const std::uint8_t* bytes, std::size_t to) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < to; ++i) sum += bytes[i];
  return static_cast<std::uint8_t>(sum);
}

// 07 03 80 id address 02 sum  ->  07 83 00 id d0 d1 sum
void request(std::uint8_t id, std::uint8_t address, std::uint8_t* out) {
  const std::uint8_t head[] = {0x07, 0x03, 0x80, id, address, 0x02};
  for (std::size_t i = 0; i < sizeof head; ++i) out[i] = head[i];
  out[6] = sum_of(out, 6);
}

bool answer(const std::uint8_t* request, std::uint8_t* reply) {
  if (request[0] != 0x07 || request[1] != 0x03 || request[5] != 0x02 ||
      request[6] != sum_of(request, 6))
    return false;
  const std::uint8_t id = request[3];
  const std::uint8_t address = request[4];
  const std::uint8_t head[] = {0x07, 0x83, 0x00, id, id, address};
  for (std::size_t i = 0; i < sizeof head; ++i) reply[i] = head[i];
  reply[6] = sum_of(reply, 6);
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

const Protocol kB3m = {.name = "B3M",
                       .word_read = "B3M_ReadWordData",
                       .receive = "B3M_RxPacket",
                       .request_size = 7,
                       .reply_size = 7,
                       .request = request,
                       .answer = answer,
                       .open = B3M_OpenPort,
                       .close = B3M_ClosePort,
                       .read_word = B3M_ReadWordData,
                       .receive_packet = B3M_RxPacket,
                       .sync_payload = sync_payload,
                       .sync_framing = 4,
                       .write_sync = B3M_WriteSyncData,
                       .bus = servo_sim::Protocol::kB3m};

}  // namespace bench
