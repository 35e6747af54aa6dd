// What servo-tap is told on its command line.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "trace_event.h"

namespace servo_tap {

struct Options {
  bool help = false;
  bool version = false;
  // Tapping: the device, and where the host's side is linked.
  std::string device;
  std::string link;
  std::string save;
  // Replace a file already at `save` rather than refuse to start.
  bool force = false;
  // Reading a capture again instead.
  std::string read;
  // From the capture's own header when reading one, unless given.
  std::optional<servo_trace::Protocol> protocol;
  bool json = false;
  bool quiet = false;
};

// The options, or the message that tells the user what is wrong.
std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv);

extern const char kUsage[];

}  // namespace servo_tap
