/*
 * Sends one ping, read or write to the ID in the options and reports the result as a JSON object
 * or a line of text. Each command works out a reply budget from the bytes its exchange puts on the
 * line, makes one protocol call with that budget, then builds the report from the outcome and the
 * status word. The exit code follows the same ok flag that the report is built from: kSuccess or
 * kNoAnswer. The small helpers word the servo, the address and the value, so that the commands
 * describe them alike.
 */
#include "servo_commands.h"

#include <string>
#include <vector>

#include "budget.h"
#include "numbers.h"
#include "ping_answer.h"
#include "quiet_line.h"
#include "report.h"
#include "status_text.h"

namespace bus_tool {

namespace {

// The first entry of options.rates is taken as the rate in use, so the list must not be empty when
// a command runs.
std::int32_t budget_of(const Options& options, int line_bytes) {
  return reply_budget(options.timeout_ms, kRequestAllowanceMs, line_bytes, options.rates.front());
}

// What every one-servo report holds, before the command's own members.
Json servo_json(const Options& options, const BusProtocol& protocol, std::int32_t budget) {
  Json json = report_header(options, protocol);
  json["baud"] = options.rates.front();
  // This is the computed budget the call waited with, not the options.timeout_ms it was derived
  // from.
  json["timeout_ms"] = budget;
  json["id"] = options.id;
  return json;
}

// A successful request's status word is worth a mention only if it holds
// something: the servo's alarm bits, or the late-reply mark.
std::string status_note(std::uint16_t status) {
  return status == 0 ? "" : ", status " + status_text(status);
}

std::string who(const Options& options) {
  return options.id == kBroadcastId ? std::string("every servo (broadcast ID 255)")
                                    : "ID " + std::to_string(options.id);
}

std::string where(const Options& options) {
  return who(options) + " at " + hex(options.address, 2);
}

// Lengths that hold one number, low byte first.
bool holds_value(std::size_t length) {
  // A read of 3 or 5 bytes is reported as bytes alone. The limit of 4 also keeps value_of within
  // its 32 bits.
  return length == 1 || length == 2 || length == 4;
}

// Works from the last byte down, since the low byte comes first: {0x34, 0x12} gives 0x12, then
// 0x1234, which is 4660. The result is unsigned, so two bytes of 0xFF read as 65535 and not as -1.
std::uint32_t value_of(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

std::string ping_text(const Options& options, const PingAnswer& answer) {
  const std::string rate = " at " + std::to_string(options.rates.front()) + " baud";
  const std::string status = "status " + status_text(answer.status);
  // A servo that answers with status bits set has still answered, so it shares the wording of a
  // clean answer and status_note adds the bits.
  switch (answer.answer) {
    case Answer::kClean:
    case Answer::kServoStatus:
      return who(options) + " answered" + rate + status_note(answer.status);
    case Answer::kWrong:
      return who(options) + " answered wrongly" + rate + ": " + wrong_text(answer) + ", " + status;
    case Answer::kSilent:
      return who(options) + " did not answer" + rate + ": " + status;
    case Answer::kPortFailed:
      return "ping of " + who(options) + " failed" + rate + ", the port failed: " + status;
  }
  return "";
}

}  // namespace

// The report is printed before the wait for a quiet line, so a wrong reply is shown without that
// delay. The wait does not alter the exit code, which rests on the ping alone.
int run_ping(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const std::int32_t budget = budget_of(options, protocol.ping_line_bytes);
  const PingAnswer answer = ping_answer(protocol, port, options.id, budget);
  const bool ok = answer.answered_rightly();
  if (options.json) {
    Json json = servo_json(options, protocol, budget);
    add_answer(json, answer);
    print_json(std::move(json), ok);
  } else {
    print_line(ping_text(options, answer));
  }
  // The rest of a wrong reply may still be coming: the command that follows
  // would find it, after its own purge, as the start of its answer.
  if (answer.answer == Answer::kWrong)
    wait_for_quiet_line(protocol, port, options.rates.front(), budget);
  return ok ? kSuccess : kNoAnswer;
}

int run_read(const Options& options, const BusProtocol& protocol, ComPort* port) {
  const std::int32_t budget = budget_of(options, protocol.read_line_bytes(options.length));
  // The protocol writes through a bare pointer, so the buffer must have its full size before the
  // call. A negative length would turn into a huge size in the cast.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(options.length));
  std::uint16_t status = 0;
  const bool ok = protocol.read(port, options.id, options.address, data.data(), options.length,
                                budget, &status);
  if (options.json) {
    Json json = servo_json(options, protocol, budget);
    add_status(json, status);
    json["address"] = options.address;
    json["length"] = options.length;
    // After a failed read the buffer may still hold its initial zeros, so data and value are left
    // out and cannot be taken for the servo's memory.
    if (ok) {
      json["data"] = data;
      if (holds_value(data.size())) json["value"] = value_of(data);
    }
    print_json(std::move(json), ok);
  } else if (ok) {
    std::string text = where(options) + ": " + hex_bytes(data);
    if (holds_value(data.size())) {
      const std::uint32_t value = value_of(data);
      // Two hex digits for each byte keep leading zeros in view: a 2-byte value of 5 is asked for
      // with 4 digits.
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
  // The pointer and options.length travel separately, so the length must not exceed the number of
  // bytes in options.data.
  const bool ok = protocol.write(port, options.id, options.address, options.data.data(),
                                 options.length, budget, &status);
  // The close that follows lets the packet leave the line first.
  const bool broadcast = options.id == kBroadcastId;
  if (options.json) {
    Json json = servo_json(options, protocol, budget);
    add_status(json, status);
    json["address"] = options.address;
    json["data"] = options.data;
    // No servo answers a broadcast: success means the packet went out.
    if (broadcast) json["broadcast"] = true;
    print_json(std::move(json), ok);
  } else if (ok) {
    print_line(where(options) + ": wrote " + hex_bytes(options.data) +
               (broadcast ? ", no answer awaited" : status_note(status)));
  } else {
    print_line("write to " + where(options) + " failed: status " + status_text(status));
  }
  return ok ? kSuccess : kNoAnswer;
}

}  // namespace bus_tool
