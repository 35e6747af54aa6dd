// The bus tool's flow: read the command line, open the port, run the command.
#include <cstdio>
#include <exception>
#include <string>

#include "bus_protocol.h"
#include "command_line.h"
#include "field_commands.h"
#include "open_failure.h"
#include "ports_command.h"
#include "report.h"
#include "save_restore.h"
#include "scan.h"
#include "servo_commands.h"
#include "setting_commands.h"
#include "status_bits.h"
#include "status_text.h"
#include "usage.h"

namespace bus_tool {

namespace {

// The port did not open: why, in words, on standard error, and with --json
// the same members as a failed request (the port error bit) and the reason.
int report_open_failure(const Options& options, const BusProtocol& protocol,
                        std::uint32_t os_error) {
  char reason[512];
  // A scan may hold several rates; the port was tried at the first, so that one is reported.
  open_failure_describe(options.port.c_str(), options.rates.front(), os_error, reason,
                        sizeof reason);
  std::fprintf(stderr, "%s: %s\n", protocol.tool, reason);
  // The text line went to standard error, so standard output carries the JSON object alone.
  if (options.json) {
    Json json = report_header(options, protocol);
    json["baud"] = options.rates.front();
    add_status(json, kPortError);
    json["error"] = reason;
    json["error_kind"] = open_failure_kind(options.port.c_str(), os_error);
    json["os_error"] = os_error;
    print_json(std::move(json), false);
  }
  return kNoAnswer;
}

// Opens the port once, hands it to the one handler the command selects, and closes it after the
// handler returns. The handlers borrow the port and must not close it themselves.
int run(const Options& options, const BusProtocol& protocol) {
  // Listing ports works on no single port, so this must come before the open.
  if (options.command == Command::kPorts) return run_ports(options, protocol);
  ComPort* port = protocol.open(options.port.c_str(), options.rates.front());
  // The error number is read straight after the failed open, since later system calls may
  // overwrite it.
  if (port == nullptr) return report_open_failure(options, protocol, open_failure_last_error());
  int result = kNoAnswer;
  switch (options.command) {
    case Command::kScan:
      result = run_scan(options, protocol, port);
      break;
    case Command::kPing:
      result = run_ping(options, protocol, port);
      break;
    case Command::kRead:
      result = options.reads_fields() ? run_field_read(options, protocol, port)
                                      : run_read(options, protocol, port);
      break;
    case Command::kWrite:
      result = options.writes_field() ? run_field_write(options, protocol, port)
                                      : run_write(options, protocol, port);
      break;
    case Command::kSave:
      result = run_save(options, protocol, port);
      break;
    case Command::kRestore:
      result = run_restore(options, protocol, port);
      break;
    case Command::kSetId:
      result = run_set_id(options, protocol, port);
      break;
    case Command::kSetRate:
      result = run_set_rate(options, protocol, port);
      break;
    // Already returned above, before the port was opened.
    case Command::kPorts:
      break;
  }
  protocol.close(port);
  return result;
}

// Settles first what needs no port: a parse error is the string alternative and ends with status
// 2, while help and version print their text and succeed. Only then does control go to run.
int tool_main(int argc, char** argv, const BusProtocol& protocol) {
  const auto parsed = parse_command_line(argc, argv, protocol);
  if (const auto* message = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", protocol.tool, message->c_str(),
                 protocol.tool);
    return kBadArguments;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(usage(protocol).c_str(), stdout);
    return kSuccess;
  }
  if (options.version) {
    std::printf("%s %s\n", protocol.tool, protocol.version);
    return kSuccess;
  }
  return run(options, protocol);
}

}  // namespace

}  // namespace bus_tool

// Last stop for exceptions derived from std::exception, such as a failed allocation: the message
// goes to standard error and the exit status is 1, the same as for a servo that did not answer.
int main(int argc, char** argv) {
  try {
    return bus_tool::tool_main(argc, argv, bus_tool::tool_protocol());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", bus_tool::tool_protocol().tool, e.what());
    return bus_tool::kNoAnswer;
  }
}
