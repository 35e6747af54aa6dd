// How every command hands back its outcome: text lines for people, or one
// JSON object, and the exit status.
#pragma once

#include <string_view>

#include "command_line.h"
#include "json_writer.h"

namespace bus_tool {

enum ExitStatus : int {
  kSuccess = 0,
  // No servo answered, one answered wrongly, or the port did not open.
  kNoAnswer = 1,
  kBadArguments = 2,
};

// The members every JSON report starts with: command, protocol and port.
JsonObject report_header(const Options& options, const BusProtocol& protocol);

// One line on standard output, at once (a scan's results appear as they come).
void print_line(std::string_view text);

// The JSON object on standard output, with "ok" added last.
void print_json(JsonObject json, bool ok);

}  // namespace bus_tool
