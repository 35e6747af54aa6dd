/*
 * Builds one JSON object per event and dumps it without indentation, so it stays on one line.
 * Rate, dropped and handover events return early with their own keys, while outside runs and
 * packets share the byte keys and only packets go on to fields and checksum. ordered_json keeps
 * keys as inserted, so the order of the statements is the order of the output.
 */
#include <nlohmann/json.hpp>

#include "packet_fields.h"
#include "trace_format.h"

namespace servo_trace {

namespace {

// "ID" -> "id", "servo flags" -> "servo_flags".
std::string key_of(const std::string& name) {
  std::string key;
  for (char c : name) {
    key += c == ' ' ? '_' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return key;
}

}  // namespace

std::string json_line(const Event& event) {
  nlohmann::ordered_json j;
  j["time_us"] = event.start_us;
  j["direction"] = direction_name(event.direction);
  switch (event.type) {
    case Event::Type::kRate:
      j["type"] = "rate";
      j["baud"] = event.baud;
      return j.dump();
    case Event::Type::kDropped:
      j["type"] = "dropped";
      j["byte_count"] = event.dropped;
      j["dropped_total"] = event.dropped_total;
      return j.dump();
    case Event::Type::kHandover:
      j["type"] = "handover";
      j["count"] = event.handed_over;
      j["cause"] = event.cause;
      return j.dump();
    case Event::Type::kOutside:
      j["type"] = "outside";
      break;
    case Event::Type::kPacket:
      j["type"] = "packet";
      break;
  }
  j["end_us"] = event.end_us;
  j["bytes"] = hex_bytes(event.bytes);
  j["byte_count"] = event.bytes.size();
  if (event.type == Event::Type::kOutside) return j.dump();

  j["packet"] = kind_key(event.kind);
  if (is_sync_write(event)) j["sync_write"] = true;
  j["complete"] = event.complete;
  if (!event.complete && event.expected_size > 0) j["expected_length"] = event.expected_size;
  // Made an object up front, so a packet without fields gives {} and not null.
  nlohmann::ordered_json fields = nlohmann::ordered_json::object();
  for (const Field& field : fields_of(event)) {
    const std::string key = key_of(field.name);
    if (field.type == Field::Type::kBytes) {
      fields[key] = hex_bytes(field.bytes);
    } else {
      // Numbers come out decimal, so a kByte of 0x2A is 42.
      fields[key] = field.value;
      if (field.type == Field::Type::kName) fields[key + "_name"] = field.text;
    }
  }
  j["fields"] = std::move(fields);
  // Only a whole packet ends in its checksum; in a cut one back() would be some other byte.
  if (event.complete) {
    j["checksum"] = event.bytes.back();
    j["checksum_ok"] = event.checksum_ok;
  }
  j["echo"] = event.echo;
  if (event.reply_after_us) j["reply_after_us"] = *event.reply_after_us;
  return j.dump();
}

}  // namespace servo_trace
