/*
 * Puts command results on standard output, as plain lines or as one JSON object.
 */
#include "report.h"

#include <cstdio>
#include <string>

namespace bus_tool {

JsonObject report_header(const Options& options, const BusProtocol& protocol) {
  JsonObject json;
  json.add_string("command", command_name(options.command))
      .add_string("protocol", protocol.name)
      .add_string("port", options.port);
  return json;
}

void print_line(std::string_view text) {
  std::fputs((std::string(text) + "\n").c_str(), stdout);
  // Standard output is usually buffered in blocks when piped; without the flush a reader would see
  // lines late.
  std::fflush(stdout);
}

void print_json(JsonObject json, bool ok) {
  json.add_bool("ok", ok);
  print_line(json.str());
}

}  // namespace bus_tool
