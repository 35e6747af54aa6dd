/*
 * Builds JSON text by appending to strings. The typed add functions turn their value into JSON
 * text and hand it to add_raw, the one place that writes a member, so separators and key quoting
 * are handled once.
 */
#include "json_writer.h"

#include "numbers.h"

namespace bus_tool {

std::string json_quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast matters where char is signed: bytes from 0x80 up would be negative and taken
        // for control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00" + hex(static_cast<unsigned char>(c), 2).substr(2);
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string json_array(std::span<const std::string> values) {
  std::string out = "[";
  for (const std::string& value : values) {
    if (out.size() > 1) out += ", ";
    out += value;
  }
  return out + "]";
}

// A key must not be added twice, as repeats are not looked for.
JsonObject& JsonObject::add_raw(std::string_view key, std::string_view json) {
  if (!members_.empty()) members_ += ", ";
  members_ += json_quote(key);
  members_ += ": ";
  members_ += json;
  return *this;
}

JsonObject& JsonObject::add_string(std::string_view key, std::string_view value) {
  return add_raw(key, json_quote(value));
}

JsonObject& JsonObject::add_number(std::string_view key, std::int64_t value) {
  return add_raw(key, std::to_string(value));
}

JsonObject& JsonObject::add_bool(std::string_view key, bool value) {
  return add_raw(key, value ? "true" : "false");
}

}  // namespace bus_tool
