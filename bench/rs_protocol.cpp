// The RS word read as the benchmark drives it.
#include "kovent.h"
#include "protocols.h"
#include "servo_sim/bus.h"

namespace bench {

namespace {

std::uint8_t xor_of(const std::uint8_t* bytes, std::size_t from, std::size_t to) {
  std::uint8_t sum = 0;
  for (std::size_t i = from; i < to; ++i) sum ^= bytes[i];
  return sum;
}

// FA AF id 0F address 02 00 xor  ->  FD DF id 00 address 02 01 d0 d1 xor
void request(std::uint8_t id, std::uint8_t address, std::uint8_t* out) {
  const std::uint8_t head[] = {0xFA, 0xAF, id, 0x0F, address, 0x02, 0x00};
  for (std::size_t i = 0; i < sizeof head; ++i) out[i] = head[i];
  out[7] = xor_of(out, 2, 7);
}

bool answer(const std::uint8_t* request, std::uint8_t* reply) {
  if (request[0] != 0xFA || request[1] != 0xAF || request[3] != 0x0F || request[5] != 0x02 ||
      request[7] != xor_of(request, 2, 7))
    return false;
  const std::uint8_t id = request[2];
  const std::uint8_t address = request[4];
  const std::uint8_t head[] = {0xFD, 0xDF, id, 0x00, address, 0x02, 0x01, id, address};
  for (std::size_t i = 0; i < sizeof head; ++i) reply[i] = head[i];
  reply[9] = xor_of(reply, 2, 9);
  return true;
}

// address, part length (ID and word), count, then ID lo hi for each servo;
// on the wire FA AF 00 00 payload checksum.
std::size_t sync_payload(const std::uint8_t* ids, const std::uint16_t* words, std::size_t count,
                         std::uint8_t address, std::uint8_t* out) {
  std::size_t n = 0;
  out[n++] = address;
  out[n++] = 3;
  out[n++] = static_cast<std::uint8_t>(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[n++] = ids[i];
    out[n++] = static_cast<std::uint8_t>(words[i] & 0xFF);
    out[n++] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  return n;
}

}  // namespace

const Protocol kRs = {.name = "RS",
                      .word_read = "RS_ReadWordData",
                      .receive = "RS_RxPacket",
                      .request_size = 8,
                      .reply_size = 10,
                      .request = request,
                      .answer = answer,
                      .open = RS_OpenPort,
                      .close = RS_ClosePort,
                      .read_word = RS_ReadWordData,
                      .receive_packet = RS_RxPacket,
                      .sync_payload = sync_payload,
                      .sync_framing = 5,
                      .write_sync = RS_WriteSyncData,
                      .bus = servo_sim::Protocol::kRs};

}  // namespace bench
