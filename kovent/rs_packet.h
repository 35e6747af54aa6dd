// The layout of RS command and return packets, and the flag bytes and reply
// sizes the memory transactions use. The tools' protocols/rs/rs_packets.h
// holds the same rules; the library keeps its own on purpose, so that a fault
// in one cannot hide the same fault in the other from the tests.
#pragma once

#include <cstdint>

namespace kovent {

// Command packet: FA AF, ID, flag, payload, checksum.
inline constexpr std::uint8_t kCommandHeader0 = 0xFA;
inline constexpr std::uint8_t kCommandHeader1 = 0xAF;
// The payload begins with the servo's address, length and count fields.
inline constexpr std::int32_t kMinPayload = 3;
inline constexpr std::int32_t kMaxPayload = 180;
// Header, ID and flag before the payload, checksum after it.
inline constexpr std::int32_t kCommandOverhead = 5;
// The command packet is built here; the largest is kMaxPayload + 5 bytes.
inline constexpr std::int32_t kCommandBufferSize = 256;

// Return packet: FD DF, ID, flags, address, length, count, data, checksum.
inline constexpr std::uint8_t kReturnHeader0 = 0xFD;
inline constexpr std::uint8_t kReturnHeader1 = 0xDF;
inline constexpr std::int32_t kReturnIdOffset = 2;
inline constexpr std::int32_t kReturnFlagsOffset = 3;
inline constexpr std::int32_t kReturnLengthOffset = 5;
inline constexpr std::int32_t kReturnDataOffset = 7;
// Read first, to learn the data length.
inline constexpr std::int32_t kReturnHeaderSize = 6;
// Seven bytes before the data, the checksum after it.
inline constexpr std::int32_t kReturnOverhead = 8;

// 255 addresses every servo; no servo answers as 255.
inline constexpr std::uint8_t kBroadcastId = 0xFF;

// Flag bytes: answer with the memory block asked for; write and answer with
// the fixed acknowledgement reply; write without answering.
inline constexpr std::uint8_t kFlagReturnBlock = 0x0F;
inline constexpr std::uint8_t kFlagAcknowledge = 0x09;
inline constexpr std::uint8_t kFlagNoReply = 0x00;

// The acknowledgement a write or ping gets: 18 data bytes, 26 in all. It is
// received into a buffer of kAckBufferSize, so a reply announcing 25 or more
// data bytes is refused as a bad header.
inline constexpr std::int32_t kAckReplySize = 26;
inline constexpr std::int32_t kAckBufferSize = 32;
// A read's reply buffer: room for any announced length up to 248.
inline constexpr std::int32_t kReadBufferSize = 256;

// The three leading payload bytes of a memory access.
inline constexpr std::int32_t kAccessFields = 3;

// The checksum of a packet's first `end` bytes: the XOR of all after the two
// header bytes (ID, flag or flags, and the rest). It stands at offset `end`.
inline std::uint8_t checksum(const std::uint8_t* packet, std::int32_t end) {
  std::uint8_t sum = 0;
  for (std::int32_t i = 2; i < end; ++i) sum ^= packet[i];
  return sum;
}

}  // namespace kovent
