// The fields of a packet by name, in the order they stand on the wire: what
// both the text line and the JSON object of a packet are made from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace_event.h"

namespace servo_trace {

struct Field {
  enum class Type {
    kNumber,  // decimal
    kByte,    // 0x2A
    kBytes,   // 34 12
    kName,    // a command's name
  };
  std::string name;  // "ID", "address", ...; the JSON key is its snake_case
  Type type = Type::kNumber;
  unsigned value = 0;
  std::vector<std::uint8_t> bytes;
  std::string text;
};

// What the packet's bytes say, as far as they came; the checksum is not one of
// them (see Event::checksum_ok).
std::vector<Field> fields_of(const Event& packet);

// Whether the packet is a synchronised write, one packet for many servos
// that none answers (an RS command to ID 0 that wants no reply).
bool is_sync_write(const Event& packet);

// "RS command", "RS return", "B3M command", "B3M reply".
const char* kind_name(PacketKind kind);
// "rs_command", ...: the kind as a JSON value.
const char* kind_key(PacketKind kind);

}  // namespace servo_trace
