// The B3M packet: its fixed bytes, offsets and additive checksum. Command and
// reply packets share one frame: size, command, a third byte (the option on
// the way out, the servo's status on the way back), ID, data, checksum. The
// tools' protocols/b3m/b3m_packets.h holds the same rules; the library keeps
// its own on purpose, so that a fault in one cannot hide the same fault in the
// other from the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dunmere {

inline constexpr std::size_t kSizeOffset = 0;
inline constexpr std::size_t kCommandOffset = 1;
inline constexpr std::size_t kOptionOffset = 2;  // command packets
inline constexpr std::size_t kStatusOffset = 2;  // replies
inline constexpr std::size_t kIdOffset = 3;
inline constexpr std::size_t kDataOffset = 4;

// Size, command, option or status, ID and checksum: a packet with no data.
inline constexpr std::int32_t kFrameBytes = 5;
// The size byte holds the whole packet's length, so 255 bytes is the most a
// packet can say of itself; a longer one would wrap its size to a small value.
inline constexpr std::int32_t kMaxPacketBytes = 255;
inline constexpr std::int32_t kMaxPayload = kMaxPacketBytes - kFrameBytes;  // 250
// Every packet and reply buffer of this library, fixed and on the stack.
inline constexpr std::size_t kBufferBytes = 256;

inline constexpr std::uint8_t kOption = 0x80;
inline constexpr std::uint8_t kCommandRead = 0x03;
inline constexpr std::uint8_t kCommandWrite = 0x04;
// A servo answers a command with the command's code plus 0x80.
constexpr std::uint8_t reply_to(std::uint8_t command) {
  return static_cast<std::uint8_t>(command + 0x80);
}

// 255 addresses every servo: nobody may answer it.
inline constexpr std::uint8_t kBroadcastId = 0xFF;

// The low eight bits of the sum of `count` bytes: the last byte of every
// packet is this sum of the bytes before it.
inline std::uint8_t checksum(const std::uint8_t* bytes, std::size_t count) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<std::uint8_t>(sum + bytes[i]);
  return sum;
}

}  // namespace dunmere
