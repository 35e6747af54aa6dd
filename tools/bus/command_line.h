// What the bus tool is asked to do, read from its command line and checked
// against the protocol's limits before any port is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bus_protocol.h"
#include "memory_file.h"
#include "servo_profile.h"

namespace bus_tool {

enum class Command { kScan, kPing, kRead, kWrite, kPorts, kSave, kRestore, kSetId, kSetRate };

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

  // read, write, restore, set-id, set-rate: the servo's profile, if given.
  std::optional<ServoProfile> profile;
  // read, write: the profile's field by name. A read with a profile and
  // neither a field nor an address shows every field.
  std::string field;
  // write of a field: the raw number of the value given in its unit.
  std::int64_t field_raw = 0;
  // save: the file to write; restore: the file to read.
  std::string file;
  // restore: what the file holds.
  std::optional<MemoryFile> saved;
  // set-id: the new ID; set-rate: the new rate.
  std::int64_t to = 0;
  // restore, set-id, set-rate: show what would be written, and write nothing.
  bool dry_run = false;
  // restore: --id was given; without it the servo is the file's.
  bool id_given = false;

  bool reads_fields() const { return command == Command::kRead && profile.has_value(); }
  bool writes_field() const { return command == Command::kWrite && !field.empty(); }
};

// The options, or the message that tells the user what is wrong.
std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv,
                                                      const BusProtocol& protocol);

}  // namespace bus_tool
