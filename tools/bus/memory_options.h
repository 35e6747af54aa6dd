// The options of the commands that work on a servo's memory by its profile
// or as a whole (fields in read and write; save, restore, set-id, set-rate),
// checked before any port is opened: a profile or a saved memory that does
// not fit is a bad argument.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line.h"

namespace CLI {
class App;
}

namespace bus_tool {

struct MemoryGiven {
  std::vector<std::string> profile, field, value, out, in, to;
  int dry_run = 0;
};

void add_memory_options(CLI::App& sub, Command command, MemoryGiven& given);

// Fills in the options' profile, field, file and target; the message when
// something does not fit. The ID is already in `options`.
std::optional<std::string> take_memory_options(const MemoryGiven& given, bool address_given,
                                               const BusProtocol& protocol, Options& options);

}  // namespace bus_tool
