// What the decoder adds to each protocol's description: its two kinds of
// packet and their names, how its packets begin, and their fields. One file
// a protocol (rs_decoding.cpp), one row each in decodings.cpp.
#pragma once

#include <cstdint>
#include <span>

#include "framing.h"
#include "trace_event.h"

namespace servo_trace {

class FieldList;

struct Decoding {
  Protocol protocol;
  // Host to servo, and servo to host.
  PacketKind command;
  PacketKind reply;
  // In text: "RS command"; in JSON: "rs_command".
  const char* command_name;
  const char* reply_name;
  const char* command_key;
  const char* reply_key;
  // What begins at bytes[0], whichever way the bytes went: a command seen
  // coming back from the bus is an echo, and is shown as the command it is.
  Frame (*frame)(std::span<const std::uint8_t> bytes);
  // The packet's fields, in the order they stand on the wire.
  void (*fields)(const Event& packet, FieldList& fields);
  // Whether the packet is a synchronised write, which the trace marks.
  bool (*is_sync_write)(const Event& packet);
};

const Decoding& decoding_of(Protocol protocol);
const Decoding& decoding_of(PacketKind kind);

}  // namespace servo_trace
