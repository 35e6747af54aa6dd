// The RS packet rules as the tests know them: checksum, framing, the shapes
// of commands and returns, and the checks a reply must pass. Written here on
// their own on purpose, not with the library's or protocols/' code, so that
// one fault shared by those cannot pass its own tests. Standard library only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace oracle::rs {

using Bytes = std::vector<std::uint8_t>;

// A command begins FA AF, a return FD DF; both then carry ID and flag(s).
inline constexpr std::uint8_t kCommandHeader[] = {0xFA, 0xAF};
inline constexpr std::uint8_t kReturnHeader[] = {0xFD, 0xDF};
inline constexpr std::size_t kIdOffset = 2;
inline constexpr std::size_t kFlagsOffset = 3;
inline constexpr std::size_t kLengthOffset = 5;
inline constexpr std::size_t kDataOffset = 7;
// A return's size is known from its sixth byte, the length.
inline constexpr std::size_t kHeaderSize = 6;
// Headers, ID, flags, address, length, count and checksum.
inline constexpr std::size_t kFrameBytes = 8;
// What a write or a ping asking for it gets back: 18 data bytes, 26 in all.
inline constexpr std::size_t kAckDataLength = 18;
inline constexpr std::size_t kAckSize = kFrameBytes + kAckDataLength;

inline constexpr std::uint8_t kBroadcastId = 0xFF;
// A host's flags: return the block asked for, acknowledge, stay silent.
inline constexpr std::uint8_t kFlagReturnBlock = 0x0F;
inline constexpr std::uint8_t kFlagAcknowledge = 0x09;
inline constexpr std::uint8_t kFlagNoReply = 0x00;

// The checksum a whole packet's last byte must hold: the XOR of every byte
// after the two header bytes and before that last one.
inline std::uint8_t checksum_of(std::span<const std::uint8_t> packet) {
  std::uint8_t sum = 0;
  for (std::size_t i = kIdOffset; i + 1 < packet.size(); ++i) sum ^= packet[i];
  return sum;
}

// Whether the last byte is that checksum.
inline bool checksum_ok(std::span<const std::uint8_t> packet) {
  return !packet.empty() && checksum_of(packet) == packet.back();
}

// A return's size, from its length byte; `p` holds at least its header.
inline std::size_t frame_size(std::span<const std::uint8_t> p) {
  return kFrameBytes + p[kLengthOffset];
}

// Header bytes, an ID a servo can have, and an announced size that fits.
inline bool header_ok(std::span<const std::uint8_t> p, std::int32_t buffer_size) {
  return p.size() >= kHeaderSize && p[0] == kReturnHeader[0] && p[1] == kReturnHeader[1] &&
         p[kIdOffset] != kBroadcastId &&
         static_cast<std::int64_t>(frame_size(p)) <= std::int64_t{buffer_size};
}

// A whole return packet and nothing else.
inline bool reply_ok(std::span<const std::uint8_t> p, std::int32_t buffer_size) {
  return header_ok(p, buffer_size) && p.size() == frame_size(p) && checksum_ok(p);
}

// Gives the return packet at the start of `stream` its checksum, where the
// stream holds all of it.
inline void seal(Bytes& stream) {
  if (stream.size() < kHeaderSize || stream.size() < frame_size(stream)) return;
  const std::span<const std::uint8_t> packet(stream.data(), frame_size(stream));
  stream[packet.size() - 1] = checksum_of(packet);
}

// Two header bytes, ID, flag(s), then `body`, then the checksum. Sized once
// and filled in place: growing a short vector by an insert makes GCC 12 at
// -O2 report a false out-of-bounds copy inside std::vector.
inline Bytes packet(const std::uint8_t (&header)[2], std::uint8_t id, std::uint8_t flags,
                    const Bytes& body) {
  Bytes p(4 + body.size() + 1);
  p[0] = header[0];
  p[1] = header[1];
  p[kIdOffset] = id;
  p[kFlagsOffset] = flags;
  std::copy(body.begin(), body.end(), p.begin() + 4);
  p.back() = checksum_of(p);
  return p;
}

// Address, length, count 1, then `data`: one block, as a write carries it
// and a return answers with it.
inline Bytes one_block(std::uint8_t address, const Bytes& data) {
  Bytes block(3 + data.size());
  block[0] = address;
  block[1] = static_cast<std::uint8_t>(data.size());
  block[2] = 1;
  std::copy(data.begin(), data.end(), block.begin() + 3);
  return block;
}

// A host's command: `payload` is address, length, count and the data blocks.
inline Bytes command_packet(std::uint8_t id, std::uint8_t flag, const Bytes& payload) {
  return packet(kCommandHeader, id, flag, payload);
}

// A read of `length` bytes from `address`, with its return asked for.
inline Bytes read_request(std::uint8_t id, std::uint8_t address, std::uint8_t length) {
  return command_packet(id, kFlagReturnBlock, Bytes{address, length, 0});
}

// A write of one block of `data` to `address`.
inline Bytes write_request(std::uint8_t id, std::uint8_t flag, std::uint8_t address,
                           const Bytes& data) {
  return command_packet(id, flag, one_block(address, data));
}

// The ping: a write of nothing that asks for the acknowledgement.
inline Bytes ping_request(std::uint8_t id) {
  return command_packet(id, kFlagAcknowledge, Bytes{0, 0, 1});
}

// ID 0 with no reply asked: the synchronised write, one word (low byte
// first) to each servo of `words`, each block led by its servo's ID.
inline Bytes sync_write(std::uint8_t address,
                        const std::vector<std::pair<std::uint8_t, std::uint16_t>>& words) {
  Bytes payload{address, 3, static_cast<std::uint8_t>(words.size())};
  payload.reserve(payload.size() + 3 * words.size());
  for (const auto& [id, word] : words) {
    payload.push_back(id);
    payload.push_back(static_cast<std::uint8_t>(word & 0xFF));
    payload.push_back(static_cast<std::uint8_t>(word >> 8));
  }
  return command_packet(0, kFlagNoReply, payload);
}

// A servo's return packet carrying `data` from `address`, count 1.
inline Bytes return_packet(std::uint8_t id, std::uint8_t flags, std::uint8_t address,
                           const Bytes& data) {
  return packet(kReturnHeader, id, flags, one_block(address, data));
}

// The acknowledgement a servo sends for a write or a ping: 18 bytes of its
// state, here all zero, from address 0.
inline Bytes acknowledgement(std::uint8_t id, std::uint8_t flags = 0) {
  return return_packet(id, flags, 0, Bytes(kAckDataLength, 0));
}

}  // namespace oracle::rs
