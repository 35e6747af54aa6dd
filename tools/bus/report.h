// How every command hands back its outcome: text lines for people, or one
// JSON object, and the exit status.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "command_line.h"

namespace bus_tool {

// Members in the order added, as people read them.
using Json = nlohmann::ordered_json;

enum ExitStatus : int {
  kSuccess = 0,
  // No servo answered, one answered wrongly, or the port did not open.
  kNoAnswer = 1,
  kBadArguments = 2,
};

// The members every JSON report starts with: command, protocol and port.
Json report_header(const Options& options, const BusProtocol& protocol);

// The header, then the line's rate and the servo's ID: what a report of one
// servo's request starts with.
Json servo_report_header(const Options& options, const BusProtocol& protocol);

// One line on standard output, at once (a scan's results appear as they come).
void print_line(std::string_view text);

// The JSON object on standard output, with "ok" added last. Strings that are
// not UTF-8 (a device name is any bytes the OS allows) come out with U+FFFD
// in place of each bad byte, so that the output is always valid JSON.
void print_json(Json json, bool ok);

}  // namespace bus_tool
