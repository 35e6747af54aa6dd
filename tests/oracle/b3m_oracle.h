// The B3M packet rules as the tests know them: checksum, framing, the shapes
// of commands and replies, and the checks a reply must pass. Written here on
// their own on purpose, not with the library's or protocols/' code, so that
// one fault shared by those cannot pass its own tests. Standard library only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace oracle::b3m {

using Bytes = std::vector<std::uint8_t>;

// Every packet: size, command, option (a reply: the servo's status), ID,
// data, checksum. The size byte counts all of it.
inline constexpr std::size_t kCommandOffset = 1;
inline constexpr std::size_t kStatusOffset = 2;
inline constexpr std::size_t kIdOffset = 3;
inline constexpr std::size_t kDataOffset = 4;
inline constexpr std::size_t kFrameBytes = 5;
// A write's acknowledgement is the frame alone.
inline constexpr std::size_t kAckSize = kFrameBytes;
// No reply says 255.
inline constexpr std::uint8_t kNoSize = 0xFF;
// The option byte of every command a host sends.
inline constexpr std::uint8_t kOption = 0x80;
// A reply's command: the one answered, plus this.
inline constexpr std::uint8_t kReplyBit = 0x80;
inline constexpr std::uint8_t kRead = 0x03;
inline constexpr std::uint8_t kWrite = 0x04;
inline constexpr std::uint8_t kBroadcastId = 0xFF;

// The checksum a whole packet's last byte must hold: the low eight bits of
// the sum of every byte before it.
inline std::uint8_t checksum_of(std::span<const std::uint8_t> packet) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < packet.size(); ++i) {
    sum = static_cast<std::uint8_t>(sum + packet[i]);
  }
  return sum;
}

// Whether the last byte is that checksum.
inline bool checksum_ok(std::span<const std::uint8_t> packet) {
  return !packet.empty() && checksum_of(packet) == packet.back();
}

// A reply's size byte that describes at least a frame, fits the buffer and
// is not 255.
inline bool size_ok(std::uint8_t size, std::int32_t buffer_size) {
  return size != kNoSize && size >= kFrameBytes && std::int32_t{size} <= buffer_size;
}

// A reply's size is known from its first byte: that byte is its header.
inline constexpr std::size_t kHeaderSize = 1;
inline std::size_t frame_size(std::span<const std::uint8_t> p) {
  return p[0];
}
inline bool header_ok(std::span<const std::uint8_t> p, std::int32_t buffer_size) {
  return p.size() >= kHeaderSize && size_ok(p[0], buffer_size);
}

// A whole reply packet and nothing else.
inline bool reply_ok(std::span<const std::uint8_t> p, std::int32_t buffer_size) {
  return header_ok(p, buffer_size) && p.size() == frame_size(p) && checksum_ok(p);
}

// Gives the packet at the start of `stream` its checksum, where the stream
// holds all of it and its size byte describes a frame.
inline void seal(Bytes& stream) {
  if (stream.empty() || stream[0] < kFrameBytes || stream.size() < stream[0]) return;
  const std::span<const std::uint8_t> packet(stream.data(), stream[0]);
  stream[packet.size() - 1] = checksum_of(packet);
}

// Sets a packet's size byte and checksum from its length and contents.
inline Bytes framed(Bytes packet) {
  packet.front() = static_cast<std::uint8_t>(packet.size());
  packet.back() = checksum_of(packet);
  return packet;
}

// Size, `command`, `third` (option or status), ID, `data`, checksum. Sized
// once and filled in place: growing a short vector by an insert makes GCC 12
// at -O2 report a false out-of-bounds copy inside std::vector.
inline Bytes packet(std::uint8_t command, std::uint8_t third, std::uint8_t id, const Bytes& data) {
  Bytes p(4 + data.size() + 1);
  p[kCommandOffset] = command;
  p[kStatusOffset] = third;
  p[kIdOffset] = id;
  std::copy(data.begin(), data.end(), p.begin() + kDataOffset);
  return framed(std::move(p));
}

// A host's command with the option byte.
inline Bytes command_packet(std::uint8_t command, std::uint8_t id, const Bytes& payload) {
  return packet(command, kOption, id, payload);
}

// A read of `length` bytes from `address`.
inline Bytes read_request(std::uint8_t id, std::uint8_t address, std::uint8_t length) {
  return command_packet(kRead, id, Bytes{address, length});
}

// A write of `data` to `address` of one servo: the data, then the address and
// the number of servos.
inline Bytes write_request(std::uint8_t id, std::uint8_t address, const Bytes& data) {
  Bytes payload(data.size() + 2);
  std::copy(data.begin(), data.end(), payload.begin());
  payload[data.size()] = address;
  payload[data.size() + 1] = 1;
  return command_packet(kWrite, id, payload);
}

// One word (low byte first) to each servo of `words`: a write whose blocks
// lead with their servo's ID, the first of them where a write's ID stands.
// `words` holds at least one.
inline Bytes sync_write(std::uint8_t address,
                        const std::vector<std::pair<std::uint8_t, std::uint16_t>>& words) {
  Bytes blocks;
  blocks.reserve(3 * words.size() + 2);
  for (const auto& [id, word] : words) {
    blocks.push_back(id);
    blocks.push_back(static_cast<std::uint8_t>(word & 0xFF));
    blocks.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  blocks.push_back(address);
  blocks.push_back(static_cast<std::uint8_t>(words.size()));
  return command_packet(kWrite, blocks[0], Bytes(blocks.begin() + 1, blocks.end()));
}

// A servo's reply to `command` (the command answered, not the reply's own
// byte) carrying `data`.
inline Bytes reply_packet(std::uint8_t command, std::uint8_t id, const Bytes& data = {},
                          std::uint8_t servo_status = 0) {
  return packet(static_cast<std::uint8_t>(command | kReplyBit), servo_status, id, data);
}

// A write's acknowledgement: the reply to it with no data.
inline Bytes acknowledgement(std::uint8_t id, std::uint8_t servo_status = 0) {
  return reply_packet(kWrite, id, Bytes{}, servo_status);
}

}  // namespace oracle::b3m
