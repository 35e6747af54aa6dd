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

// An RS command to ID 0 that wants no reply: the synchronised write, whose
// data holds a part for each servo, each led by that servo's ID. Known from
// its first four bytes.
bool is_rs_sync_write(const Event& packet);

// "RS command", "RS return", "B3M command", "B3M reply".
const char* kind_name(PacketKind kind);
// "read", "write", ... or empty for a command byte with no name.
std::string b3m_command_name(std::uint8_t command);

}  // namespace servo_trace
