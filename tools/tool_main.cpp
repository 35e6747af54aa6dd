// The bus tool's flow: read the command line, open the port, run the command.
#include <cstdio>
#include <exception>
#include <string>

#include "bus_protocol.h"
#include "command_line.h"
#include "report.h"
#include "scan.h"
#include "servo_commands.h"
#include "usage.h"

namespace bus_tool {

namespace {

int run(const Options& options, const BusProtocol& protocol) {
  ComPort* port = protocol.open(options.port.c_str(), options.rates.front());
  if (port == nullptr) {
    const std::string message =
        "cannot open " + options.port + " at " + std::to_string(options.rates.front()) + " baud";
    std::fprintf(stderr, "%s: %s\n", protocol.tool, message.c_str());
    if (options.json) {
      JsonObject json = report_header(options, protocol);
      json.add_string("error", message);
      print_json(std::move(json), false);
    }
    return kNoAnswer;
  }
  int result = kNoAnswer;
  switch (options.command) {
    case Command::kScan:
      result = run_scan(options, protocol, port);
      break;
    case Command::kPing:
      result = run_ping(options, protocol, port);
      break;
    case Command::kRead:
      result = run_read(options, protocol, port);
      break;
    case Command::kWrite:
      result = run_write(options, protocol, port);
      break;
  }
  protocol.close(port);
  return result;
}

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
  return run(options, protocol);
}

}  // namespace

}  // namespace bus_tool

int main(int argc, char** argv) {
  try {
    return bus_tool::tool_main(argc, argv, bus_tool::kBusProtocol);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", bus_tool::kBusProtocol.tool, e.what());
    return bus_tool::kNoAnswer;
  }
}
