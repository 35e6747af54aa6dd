/*
 * Runs the ping, read and write commands against one servo and reports the outcome as JSON or as a
 * line of text. Each command works out a time budget from the bytes its exchange puts on the line,
 * makes one call through the BusProtocol, and passes the returned flag and status word to the
 * output helpers. The flag alone decides between kSuccess and kNoAnswer; the status word is only
 * reported.
 */
#include "servo_commands.h"

#include <string>
#include <vector>

#include "budget.h"
#include "numbers.h"
#include "report.h"
#include "status_text.h"

namespace bus_tool {

namespace {

// A timeout in the options wins over the computed default. value_or evaluates its argument either
// way, so options.rates must not be empty even when a timeout is given.
std::int32_t budget_of(const Options& options, int line_bytes) {
  return options.timeout_ms.value_or(
      default_budget(kRequestAllowanceMs, line_bytes, options.rates.front()));
}

// What every one-servo report holds, before the command's own members.
JsonObject servo_json(const Options& options, const BusProtocol& protocol, std::int32_t budget,
                      std::uint16_t status) {
  JsonObject json = report_header(options, protocol);
  json.add_number("baud", options.rates.front())
      .add_number("timeout_ms", budget)
      .add_number("id", options.id);
  add_status(json, status);
  return json;
}

// A successful request's status word is worth a mention only if it holds
// something: the servo's alarm bits, or the late-reply mark.
std::string status_note(std::uint16_t status) {
  return status == 0 ? "" : ", status " + status_text(status);
}

std::string where(const Options& options) {
  return "ID " + std::to_string(options.id) + " at " + hex(options.address, 2);
}

// The bytes go out in decimal, as JSON has no hex numbers.
std::string bytes_json(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> values;
  values.reserve(bytes.size());
  for (std::uint8_t b : bytes) values.push_back(std::to_string(b));
  return json_array(values);
}

// Lengths that hold one number, low byte first.
bool holds_value(std::size_t length) {
  // Other lengths, such as 3 or 8, are reported as bytes alone.
  return length == 1 || length == 2 || length == 4;
}

// Goes from the last byte to the first, so the first ends up lowest: 34 12 gives 0x12, then 0x12
// << 8 | 0x34 = 0x1234. More than four bytes would push the top ones out, so callers ask
// holds_value first.
std::uint32_t value_of(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

int run_ping(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const std::int32_t budget = budget_of(options, protocol.ping_line_bytes);
  std::uint16_t status = 0;
  const bool ok = protocol.ping(port, options.id, budget, &status);
  if (options.json) {
    print_json(servo_json(options, protocol, budget, status), ok);
  } else {
    const std::string who = "ID " + std::to_string(options.id);
    const std::string rate = " at " + std::to_string(options.rates.front()) + " baud";
    print_line(ok ? who + " answered" + rate + status_note(status)
                  : who + " did not answer" + rate + ": status " + status_text(status));
  }
  return ok ? kSuccess : kNoAnswer;
}

int run_read(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const std::int32_t budget = budget_of(options, protocol.read_line_bytes(options.length));
  // The protocol gets a bare pointer and a count, so the buffer has its full size beforehand. A
  // negative length would turn into a huge size in the cast.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(options.length));
  std::uint16_t status = 0;
  const bool ok = protocol.read(port, options.id, options.address, data.data(), options.length,
                                budget, &status);
  if (options.json) {
    JsonObject json = servo_json(options, protocol, budget, status);
    json.add_number("address", options.address).add_number("length", options.length);
    // The buffer starts as zeros, which after a failed read could pass for a reading, so the data
    // is added only on success.
    if (ok) {
      json.add_raw("data", bytes_json(data));
      if (holds_value(data.size())) json.add_number("value", value_of(data));
    }
    print_json(std::move(json), ok);
  } else if (ok) {
    std::string text = where(options) + ": " + hex_bytes(data);
    if (holds_value(data.size())) {
      const std::uint32_t value = value_of(data);
      // Two digits for each byte read: a two-byte value is asked for with four.
      text += " = " + hex(value, static_cast<int>(data.size()) * 2) + " (" + std::to_string(value) +
              ")";
    }
    print_line(text + status_note(status));
  } else {
    print_line("read of " + where(options) + " failed: status " + status_text(status));
  }
  return ok ? kSuccess : kNoAnswer;
}

int run_write(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const std::int32_t budget = budget_of(options, protocol.write_line_bytes(options.length));
  std::uint16_t status = 0;
  // options.length must not be more than options.data holds, since the call sees only a pointer
  // and that count.
  const bool ok = protocol.write(port, options.id, options.address, options.data.data(),
                                 options.length, budget, &status);
  if (options.json) {
    JsonObject json = servo_json(options, protocol, budget, status);
    json.add_number("address", options.address).add_raw("data", bytes_json(options.data));
    print_json(std::move(json), ok);
  } else if (ok) {
    print_line(where(options) + ": wrote " + hex_bytes(options.data) + status_note(status));
  } else {
    print_line("write to " + where(options) + " failed: status " + status_text(status));
  }
  return ok ? kSuccess : kNoAnswer;
}

}  // namespace bus_tool
