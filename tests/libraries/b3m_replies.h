// The B3M packets a servo sends and the library is expected to send, framed
// here on their own on purpose, not with the library's or the tools' rules.
#pragma once

#include <cstdint>
#include <utility>

#include "scripted_fixture.h"

// The low eight bits of the sum of every byte but the last.
inline std::uint8_t sum_of(const Bytes& packet) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < packet.size(); ++i)
    sum = static_cast<std::uint8_t>(sum + packet[i]);
  return sum;
}

// Sets a packet's size byte and checksum from its length and contents.
inline Bytes framed(Bytes packet) {
  packet.front() = static_cast<std::uint8_t>(packet.size());
  packet.back() = sum_of(packet);
  return packet;
}

// A well-formed reply of servo `id` to `command` (0x03 read, 0x04 write).
inline Bytes reply_packet(std::uint8_t command, std::uint8_t id, const Bytes& data = {},
                          std::uint8_t servo_status = 0) {
  Bytes p = {0, static_cast<std::uint8_t>(command + 0x80), servo_status, id};
  p.insert(p.end(), data.begin(), data.end());
  p.push_back(0);
  return framed(p);
}

// The command packet the library is expected to send.
inline Bytes command_packet(std::uint8_t command, std::uint8_t id, const Bytes& payload) {
  Bytes p = {0, command, 0x80, id};
  p.insert(p.end(), payload.begin(), payload.end());
  p.push_back(0);
  return framed(p);
}
