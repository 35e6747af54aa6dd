// The RS packet rules the tools, the virtual bus and the decoder share:
// framing, checksum, the shapes of commands and returns, and their limits.
// kovent keeps its own copy in kovent/rs_packet.h on purpose: a fault here
// must not hide the same fault in the library from the tests that drive both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packet_frame.h"

namespace packets::rs {

// Command packet: FA AF, ID, flag, payload, checksum. Return packet: FD DF,
// ID, flags, address, length, count, data, checksum.
inline constexpr std::uint8_t kCommandHeader[] = {0xFA, 0xAF};
inline constexpr std::uint8_t kReturnHeader[] = {0xFD, 0xDF};

// Offsets both packets share; a command's payload begins with the address,
// length and count fields, a return carries them before its data.
inline constexpr std::size_t kIdOffset = 2;
inline constexpr std::size_t kFlagOffset = 3;  // a command's flag, a return's flags
inline constexpr std::size_t kAddressOffset = 4;
inline constexpr std::size_t kLengthOffset = 5;
inline constexpr std::size_t kCountOffset = 6;
inline constexpr std::size_t kDataOffset = 7;

// A command announces its size in its length and count bytes, a return in
// its length byte alone.
inline constexpr std::size_t kCommandSizeKnownAfter = 7;
inline constexpr std::size_t kReturnSizeKnownAfter = 6;

// Headers, ID and flag before a command's payload, the checksum after it.
inline constexpr std::size_t kCommandOverhead = 5;
// The address, length and count fields that begin every payload.
inline constexpr std::size_t kAccessFields = 3;
inline constexpr std::size_t kMinPayload = kAccessFields;
inline constexpr std::size_t kMaxPayload = 180;
// The longest command; a servo's receive buffer holds no more.
inline constexpr std::size_t kLongestCommand = kMaxPayload + kCommandOverhead;
// Headers, ID, flag(s), address, length, count and checksum: a packet's
// bytes besides its data.
inline constexpr std::size_t kFrameBytes = 8;

// Flags a host sends: answer with the memory block asked for; answer with the
// acknowledgement; stay silent.
inline constexpr std::uint8_t kFlagReturnBlock = 0x0F;
inline constexpr std::uint8_t kFlagAcknowledge = 0x09;
inline constexpr std::uint8_t kFlagNoReply = 0x00;
// The acknowledgement a write or a ping gets carries 18 data bytes.
inline constexpr std::size_t kAckDataLength = 18;
inline constexpr std::size_t kAckReplySize = kFrameBytes + kAckDataLength;

// 255 addresses every servo; no servo answers as 255.
inline constexpr std::uint8_t kBroadcastId = 0xFF;
// ID 0 with no reply wanted is the synchronised write: each part carries its
// own servo's ID.
inline constexpr std::uint8_t kSyncId = 0;

// The ping: a write of nothing that asks for the acknowledgement.
inline constexpr std::uint8_t kPingFlag = kFlagAcknowledge;
inline constexpr std::uint8_t kPingPayload[] = {0, 0, 1};

// The bytes on the line of a command with this payload, of a return with
// this much data.
constexpr std::size_t command_size(std::size_t payload_length) {
  return kCommandOverhead + payload_length;
}
constexpr std::size_t return_size(std::size_t data_length) {
  return kFrameBytes + data_length;
}

// XOR of every byte after the two header bytes: `packet` without its
// checksum.
std::uint8_t checksum(std::span<const std::uint8_t> packet);
// Whether a whole packet's last byte is the checksum of the bytes before it.
bool checksum_ok(std::span<const std::uint8_t> packet);

// Where a command (FA AF ...) or a return (FD DF ...) beginning at bytes[0]
// ends. A command's payload is address, length and count, then `count`
// blocks of `length` bytes: a read carries count 0, a synchronised write one
// block per servo; one longer than kLongestCommand is none.
Frame command_frame(std::span<const std::uint8_t> bytes);
Frame return_frame(std::span<const std::uint8_t> bytes);

// A servo's return packet, checksum and all, with count 1.
std::vector<std::uint8_t> return_packet(std::uint8_t id, std::uint8_t flags, std::uint8_t address,
                                        std::span<const std::uint8_t> data);

}  // namespace packets::rs
