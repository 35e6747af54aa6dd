// The RS word read as the benchmark drives it.
#include "kovent.h"
#include "protocols.h"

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
                      .receive_packet = RS_RxPacket};

}  // namespace bench
