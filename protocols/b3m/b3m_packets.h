// The B3M packet rules the tools, the virtual bus and the decoder share:
// framing, checksum, the shapes of commands and replies, and their limits.
// dunmere keeps its own copy in dunmere/b3m_packet.h on purpose: a fault here
// must not hide the same fault in the library from the tests that drive both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "packet_frame.h"

namespace packets::b3m {

// Command and reply share one frame: size, command, a third byte (the option
// on the way out, the servo's status on the way back), ID, data, checksum.
inline constexpr std::size_t kSizeOffset = 0;
inline constexpr std::size_t kCommandOffset = 1;
inline constexpr std::size_t kOptionOffset = 2;  // commands
inline constexpr std::size_t kStatusOffset = 2;  // replies
inline constexpr std::size_t kIdOffset = 3;
inline constexpr std::size_t kDataOffset = 4;

// Size, command, option or status, ID and checksum.
inline constexpr std::size_t kFrameBytes = 5;
// A reply's size byte is never 255.
inline constexpr std::uint8_t kNoSize = 0xFF;

// Hosts send every command with this option byte. A size byte has no header
// before it, so this is what keeps stray bytes from passing for a command.
inline constexpr std::uint8_t kOption = 0x80;
// A reply's command is the command answered with this bit set.
inline constexpr std::uint8_t kReplyBit = 0x80;
constexpr std::uint8_t reply_to(std::uint8_t command) {
  return static_cast<std::uint8_t>(command | kReplyBit);
}

inline constexpr std::uint8_t kCommandLoad = 0x01;
inline constexpr std::uint8_t kCommandSave = 0x02;
inline constexpr std::uint8_t kCommandRead = 0x03;
inline constexpr std::uint8_t kCommandWrite = 0x04;
inline constexpr std::uint8_t kCommandReset = 0x05;
inline constexpr std::uint8_t kCommandPosition = 0x06;

// A read's payload is its address and length.
inline constexpr std::size_t kReadPayload = 2;
// A write's payload ends with the address and the number of servos.
inline constexpr std::size_t kWriteTail = 2;

// The longest read a servo is asked for: its 252-byte reply fits the size
// byte and a host's reply buffer.
inline constexpr std::size_t kMaxReadLength = 247;
// A write may not reach past this address.
inline constexpr std::size_t kMaxWriteEnd = 247;

// 255 addresses every servo: nobody may answer it.
inline constexpr std::uint8_t kBroadcastId = 0xFF;

// The ping: a one-byte read from address 0, answered by the frame and the
// byte.
inline constexpr std::uint8_t kPingCommand = kCommandRead;
inline constexpr std::uint8_t kPingPayload[] = {0, 1};
inline constexpr std::size_t kPingReplySize = kFrameBytes + 1;

// The bytes on the line of a packet with this much payload or data.
constexpr std::size_t packet_size(std::size_t payload_length) {
  return kFrameBytes + payload_length;
}

// The low eight bits of the sum of `bytes`: the last byte of every packet is
// this sum of the bytes before it.
std::uint8_t checksum(std::span<const std::uint8_t> bytes);
// Whether a whole packet's last byte is the checksum of the bytes before it.
bool checksum_ok(std::span<const std::uint8_t> packet);

// Where a command (size, command, option 0x80, ...) beginning at bytes[0]
// ends.
Frame command_frame(std::span<const std::uint8_t> bytes);
// Where a reply (size, command | 0x80, status, ...) beginning at bytes[0]
// ends.
Frame reply_frame(std::span<const std::uint8_t> bytes);

// A servo's reply, checksum and all; `command` is the reply's own byte.
std::vector<std::uint8_t> reply_packet(std::uint8_t command, std::uint8_t status, std::uint8_t id,
                                       std::span<const std::uint8_t> data);

}  // namespace packets::b3m
