// What the bus tool is asked to do, read from its command line and checked
// against the protocol's limits before any port is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bus_protocol.h"

namespace bus_tool {

enum class Command { kScan, kPing, kRead, kWrite, kPorts };

const char* command_name(Command command);

// The broadcast ID: every servo hears it and none answers, so only a write
// may use it.
inline constexpr std::uint8_t kBroadcastId = 255;

struct Options {
  bool help = false;
  bool version = false;
  Command command = Command::kScan;
  std::string port;
  // At least one, each once; more only for a scan. The first is the rate the
  // port opens at.
  std::vector<std::int32_t> rates;
  // scan: the IDs to ping, in order.
  std::vector<std::uint8_t> ids;
  // ping, read, write: the one servo; kBroadcastId for a write to all.
  std::uint8_t id = 0;
  // read, write.
  std::uint8_t address = 0;
  // read: the byte count; write: data.size().
  int length = 1;
  std::vector<std::uint8_t> data;
  // The user's allowance for a servo to answer; none: the default for the
  // command. The packets' time on the line is added either way.
  std::optional<std::int32_t> timeout_ms;
  bool json = false;
};

// The options, or the message that tells the user what is wrong.
std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv,
                                                      const BusProtocol& protocol);

}  // namespace bus_tool
