// What the decoder makes of the bytes on a servo line: packets, bytes that
// belong to no packet, and the host's rate changes, each with its times; and,
// where the bus knows it, when the host's adapter handed it a run of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol.h"

namespace servo_trace {

// The protocols' one identity (protocols/protocol.h).
using Protocol = protocols::Protocol;

// Which way the bytes went: from the host towards the servos, or from the
// bus (servos, an adapter's echo, noise) towards the host.
enum class Direction { kFromHost, kFromBus };

// Each protocol's two, listed with it in its decoding (rs_decoding.cpp).
enum class PacketKind {
  kRsCommand,   // FA AF ...: host to servo
  kRsReturn,    // FD DF ...: servo to host
  kB3mCommand,  // size, command, option 0x80, ID, ...
  kB3mReply,    // size, command | 0x80, status, ID, ...
};

struct Event {
  // kDropped: bytes from the bus that the tap read and the host did not
  // take in time; they are in the trace as they came, but never reached it.
  enum class Type { kPacket, kOutside, kRate, kDropped, kHandover };
  Type type = Type::kPacket;
  Direction direction = Direction::kFromHost;
  // Microseconds since the trace began: when the first and the last byte
  // were seen.
  std::uint64_t start_us = 0;
  std::uint64_t end_us = 0;
  std::vector<std::uint8_t> bytes;

  // kPacket only.
  PacketKind kind = PacketKind::kRsCommand;
  // False when the packet was cut short: the other side spoke, or the trace
  // ended, before its last byte.
  bool complete = true;
  // The size the packet's own fields announce; 0 when it was cut before
  // they came.
  std::size_t expected_size = 0;
  bool checksum_ok = false;  // a cut packet has no checksum to check
  // The same bytes as the host's last packet, coming back from the bus: a
  // one-wire adapter's echo.
  bool echo = false;
  // On the first packet from the bus after a host's packet: from the end of
  // that request to the start of this reply.
  std::optional<std::uint64_t> reply_after_us;

  // kRate only: the rate the host set on its line.
  std::uint32_t baud = 0;

  // kDropped only: how many bytes, and how many since the tap began.
  std::uint64_t dropped = 0;
  std::uint64_t dropped_total = 0;
  // kHandover only: how many bytes went to the host together, and why then
  // ("latency timer", ...).
  std::size_t handed_over = 0;
  const char* cause = "";
};

}  // namespace servo_trace
