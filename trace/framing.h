// Where a packet of each protocol begins and ends in a stream of bytes, and
// whether its checksum holds: each protocol's own rules, found by the protocol
// or the packet's kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "packet_frame.h"
#include "trace_event.h"

namespace servo_trace {

// The protocol's verdict on the bytes, and which of its packets they are.
struct Frame : packets::Frame {
  PacketKind kind = PacketKind::kRsCommand;
};

// What begins at bytes[0], whichever way the bytes went: a command seen
// coming back from the bus is an echo, and is shown as the command it is.
Frame frame_of(Protocol protocol, std::span<const std::uint8_t> bytes);

// Whether a whole packet's last byte is the checksum of the rest.
bool checksum_ok(PacketKind kind, std::span<const std::uint8_t> packet);
// The checksum the packet's bytes call for (all but its last byte).
std::uint8_t checksum_of(PacketKind kind, std::span<const std::uint8_t> packet);

}  // namespace servo_trace
