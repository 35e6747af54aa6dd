/*
 * Turns the text of an adapter choice into an Adapter, or into a message for the user. The part
 * before the first colon picks the kind and the two settings it may take; the rest is cut at
 * commas, and each NAME=VALUE item is matched to a setting, checked against its range and stored.
 * Settings left out keep Adapter's own defaults, and the first mistake ends the parse.
 */
#include "adapter_option.h"

#include <charconv>
#include <optional>

namespace servo_sim::tool {

namespace {

// Both ends of the range are allowed, and the unit serves only the error message. parse_adapter
// tells settings apart by the address of the constants below.
struct Setting {
  const char* name;
  unsigned long low;
  unsigned long high;
  const char* unit;
};

// The ranges real parts offer: a latency timer of 1 to 255 ms, FIFOs of up to
// 256 bytes, USB packets of up to 512 bytes (high speed) less two status bytes.
constexpr Setting kTrigger{"trigger", 1, 256, "bytes"};
constexpr Setting kTimeout{"timeout", 1, 255, "character times"};
constexpr Setting kLatency{"latency", 1, 255, "milliseconds"};
constexpr Setting kPacket{"packet", 1, 510, "bytes"};

// Decimal or 0x-prefixed hex, as every number servo-sim takes.
std::optional<unsigned long> whole_number(std::string_view text) {
  int base = 10;
  // from_chars does not take a 0x prefix itself, even in base 16.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used up: "12ms" stops at the m and is refused. Overflow, a sign and a
  // bare "0x" come back as errors from from_chars.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::variant<Adapter, std::string> parse_adapter(std::string_view text) {
  const auto colon = text.find(':');
  const std::string_view kind = text.substr(0, colon);
  std::string_view rest = colon == std::string_view::npos ? "" : text.substr(colon + 1);
  Adapter adapter;
  const Setting* settings[2] = {};
  if (kind == "byte") {
    adapter.kind = Adapter::Kind::kBytePaced;
  } else if (kind == "uart") {
    adapter.kind = Adapter::Kind::kUart;
    settings[0] = &kTrigger;
    settings[1] = &kTimeout;
  } else if (kind == "usb") {
    adapter.kind = Adapter::Kind::kUsb;
    settings[0] = &kLatency;
    settings[1] = &kPacket;
  } else {
    return "--adapter is byte, uart[:trigger=N,timeout=CHARS] or usb[:latency=MS,packet=N], not "
           "\"" +
           std::string(text) + "\"";
  }
  // Refuses "byte:" as well. Past this point a colon means that both settings pointers are set,
  // which the loop relies on when it reads their names.
  if (colon != std::string_view::npos && settings[0] == nullptr) {
    return "--adapter byte takes no settings";
  }
  // The condition never changes; the loop ends by the break after the last item or by a return. An
  // empty item, as in "uart:" or after a trailing comma, is refused as a setting with an empty
  // name.
  while (colon != std::string_view::npos) {
    const auto comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    const auto eq = item.find('=');
    const std::string_view name = item.substr(0, eq);
    const Setting* setting = nullptr;
    for (const Setting* s : settings) {
      if (name == s->name) setting = s;
    }
    if (setting == nullptr) {
      return "--adapter " + std::string(kind) + " has no setting \"" + std::string(name) +
             "\": it takes " + settings[0]->name + "= and " + settings[1]->name + "=";
    }
    const auto value =
        eq == std::string_view::npos ? std::nullopt : whole_number(item.substr(eq + 1));
    if (!value || *value < setting->low || *value > setting->high) {
      return std::string(setting->name) + " is a whole number of " + setting->unit + " from " +
             std::to_string(setting->low) + " to " + std::to_string(setting->high) + ": \"" +
             std::string(item) + "\"";
    }
    // At most one of these matches. A setting given twice keeps its last value.
    if (setting == &kTrigger) adapter.fifo_trigger = *value;
    if (setting == &kTimeout) adapter.timeout_chars = static_cast<double>(*value);
    if (setting == &kLatency) adapter.latency = std::chrono::milliseconds(*value);
    if (setting == &kPacket) adapter.packet_bytes = *value;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return adapter;
}

}  // namespace servo_sim::tool
