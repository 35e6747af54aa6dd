/*
 * Turns an event into one line for people: the time in seconds, the side, then wording chosen by
 * the event's type. Packets and outside runs show their bytes in hex first, and a packet goes on
 * with its kind, marks, fields, checksum and reply time, each left out where it does not apply.
 * The hex and direction helpers also serve the JSON output, so a change to them shows in both.
 */
#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "packet_fields.h"
#include "trace_format.h"

namespace servo_trace {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Formatting by hand: the tap prints a line for every packet as it passes,
// and printf-style formatting of each byte was most of what that cost.
void append_hex(std::string& text, std::uint8_t b) {
  // High half first: 0x2A gives index 2, then index 10, which is 'A'.
  text += kHexDigits[b >> 4];
  text += kHexDigits[b & 0x0F];
}

void append_field(std::string& text, const Field& field) {
  text += field.name;
  text += ' ';
  switch (field.type) {
    case Field::Type::kNumber: {
      // A 32-bit value has at most 10 digits, so it fits. to_chars writes no terminator, which is
      // why the append runs to `end`.
      char buf[12];
      const auto end = std::to_chars(buf, buf + sizeof buf, field.value).ptr;
      text.append(buf, end);
      return;
    }
    case Field::Type::kByte:
      text += "0x";
      append_hex(text, static_cast<std::uint8_t>(field.value));
      return;
    case Field::Type::kBytes:
      // An empty run is spelled out, or the field's name would stand with nothing after it.
      text += field.bytes.empty() ? "none" : hex_bytes(field.bytes);
      return;
    case Field::Type::kName:
      text += "0x";
      append_hex(text, static_cast<std::uint8_t>(field.value));
      text += " (";
      text += field.text;
      text += ')';
      return;
  }
}

std::string packet_text(const Event& event) {
  std::string text = kind_name(event.kind);
  if (is_sync_write(event)) text += " (synchronised write)";
  if (event.echo) text += " (echo of the host's packet)";
  if (!event.complete) {
    char buf[64];
    // 0 means the cut came before the size was known, so only the bytes seen are counted. With 5
    // bytes of an announced 9 the text is "5 of 9 bytes".
    if (event.expected_size > 0) {
      std::snprintf(buf, sizeof buf, ", cut short: %zu of %zu bytes", event.bytes.size(),
                    event.expected_size);
    } else {
      std::snprintf(buf, sizeof buf, ", cut short after %zu bytes", event.bytes.size());
    }
    text += buf;
  }
  const auto fields = fields_of(event);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    text += i == 0 ? ": " : ", ";
    append_field(text, fields[i]);
  }
  if (event.complete) {
    char buf[32];
    std::snprintf(buf, sizeof buf, ", checksum 0x%02X %s", event.bytes.back(),
                  event.checksum_ok ? "good" : "bad");
    text += buf;
  }
  if (event.reply_after_us) {
    char buf[48];
    std::snprintf(buf, sizeof buf, ", reply after %" PRIu64 " us", *event.reply_after_us);
    text += buf;
  }
  return text;
}

}  // namespace

const char* direction_name(Direction direction) {
  return direction == Direction::kFromHost ? "host" : "bus";
}

std::string hex_bytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Two digits and a space for each byte, one char more than is used: FA 0F takes 5 of the 6
  // reserved.
  text.reserve(bytes.size() * 3);
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    append_hex(text, b);
  }
  return text;
}

std::string text_line(const Event& event) {
  char head[48];
  // 12345 us splits into 0 and 12345, printed as "0.012345"; without the zero padding it would
  // read as ten times the time. The side is padded to four characters so that "bus" and "host"
  // lines align.
  std::snprintf(head, sizeof head, "%" PRIu64 ".%06" PRIu64 "  %-4s  ", event.start_us / 1000000,
                event.start_us % 1000000, direction_name(event.direction));
  std::string line = head;
  switch (event.type) {
    case Event::Type::kRate: {
      char buf[48];
      std::snprintf(buf, sizeof buf, "line set to %u baud", event.baud);
      return line + buf;
    }
    case Event::Type::kDropped: {
      char buf[128];
      std::snprintf(buf, sizeof buf,
                    "%" PRIu64 " %s dropped: the host did not take them (%" PRIu64 " so far)",
                    event.dropped, event.dropped == 1 ? "byte" : "bytes", event.dropped_total);
      return line + buf;
    }
    case Event::Type::kHandover: {
      char buf[96];
      std::snprintf(buf, sizeof buf, "adapter handed over %zu %s: %s", event.handed_over,
                    event.handed_over == 1 ? "byte" : "bytes", event.cause);
      return line + buf;
    }
    case Event::Type::kOutside: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "  %zu %s outside any packet", event.bytes.size(),
                    event.bytes.size() == 1 ? "byte" : "bytes");
      return line + hex_bytes(event.bytes) + buf;
    }
    case Event::Type::kPacket:
      return line + hex_bytes(event.bytes) + "  " + packet_text(event);
  }
  // Each enumerator has returned above, so only a value outside the enum gets here.
  return line;
}

}  // namespace servo_trace
