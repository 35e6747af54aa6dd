/*
 * Builds the common start of the JSON reports and writes finished lines to standard output, each
 * flushed at once.
 */
#include "report.h"

#include <cstdio>
#include <string>

namespace bus_tool {

Json report_header(const Options& options, const BusProtocol& protocol) {
  Json json;
  json["command"] = command_name(options.command);
  json["protocol"] = protocol.name;
  if (options.command != Command::kPorts) json["port"] = options.port;
  return json;
}

Json servo_report_header(const Options& options, const BusProtocol& protocol) {
  Json json = report_header(options, protocol);
  // The first rate stands for the line's rate, so options.rates must not be empty.
  json["baud"] = options.rates.front();
  json["id"] = options.id;
  return json;
}

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void print_json(Json json, bool ok) {
  json["ok"] = ok;
  // An indent of -1 keeps the object on one line.
  print_line(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace bus_tool
