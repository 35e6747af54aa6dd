// The RS packets a servo sends back, framed here on their own on purpose,
// not with the library's or the tools' rules.
#pragma once

#include <cstdint>
#include <utility>

#include "scripted_fixture.h"

// XOR of everything after the two header bytes and before the checksum.
inline std::uint8_t xor_of(const Bytes& packet) {
  std::uint8_t sum = 0;
  for (std::size_t i = 2; i + 1 < packet.size(); ++i) sum ^= packet[i];
  return sum;
}

// A well-formed return packet carrying `data` from `address` of servo `id`.
inline Bytes return_packet(std::uint8_t id, std::uint8_t flags, std::uint8_t address,
                           const Bytes& data) {
  Bytes p = {0xFD, 0xDF, id, flags, address, static_cast<std::uint8_t>(data.size()), 1};
  p.insert(p.end(), data.begin(), data.end());
  p.push_back(0);
  p.back() = xor_of(p);
  return p;
}

// The 26-byte acknowledgement a servo sends for a write or a ping.
inline Bytes acknowledgement(std::uint8_t id, std::uint8_t flags = 0) {
  return return_packet(id, flags, 0, Bytes(18, 0));
}

// The header of `reply` `header_after_ms` after each packet written, the rest
// `rest_after_ms` after it.
inline void answer_in_two_parts(Bytes reply, double header_after_ms, double rest_after_ms) {
  scripted::on_write([reply = std::move(reply), header_after_ms, rest_after_ms](const Bytes&) {
    scripted::reply(Bytes(reply.begin(), reply.begin() + 6), header_after_ms);
    scripted::reply(Bytes(reply.begin() + 6, reply.end()), rest_after_ms);
  });
}
