// What the servo-sim command is told on its command line.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "servo_sim/bus.h"

namespace servo_sim::tool {

struct MemoryPreset {
  std::uint8_t id = 0;
  std::uint8_t address = 0;
  std::vector<std::uint8_t> bytes;
};

struct Options {
  bool help = false;
  bool version = false;
  Protocol protocol = Protocol::kRs;
  Model model = Model::kMemory;
  // The moving servos' clock steps by this with each packet; none: the wall
  // clock.
  std::optional<std::chrono::microseconds> tick{};
  std::vector<std::uint8_t> ids;
  std::map<std::uint8_t, Fault> faults;
  std::vector<MemoryPreset> memory;
  // A servo's own rate; the others follow the host's.
  std::map<std::uint8_t, std::uint32_t> rates;
  // IDs that one more servo answers to, once per mention.
  std::vector<std::uint8_t> clashes;
  // servo-sim times its line unless told --instant.
  Line line{.instant = false};
  std::string link;
  bool until_eof = false;
  bool verbose = false;
  bool trace = false;
  bool trace_json = false;
};

// The options, or the message that tells the user what is wrong.
std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv);

extern const char kUsage[];

}  // namespace servo_sim::tool
