// The file that `save` writes and `restore` reads: a servo's memory with the
// protocol, ID and rate it was read from and when, as JSON that a person can
// read and edit (rows of 16 bytes in hex, keyed by their first address).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace bus_tool {

inline constexpr int kMemorySize = 256;

struct MemoryFile {
  std::string protocol;
  std::uint8_t id = 0;
  std::int32_t baud = 0;
  // UTC, ISO 8601: "2026-12-31T14:00:00Z".
  std::string time;
  // What the file holds of each address: a file may be cut down to the rows
  // a user wants back.
  std::array<std::optional<std::uint8_t>, kMemorySize> bytes;
};

// Now, as MemoryFile::time has it.
std::string utc_now();

// Written whole or not at all: into a file beside it, then renamed over
// `path`. The message on failure.
std::optional<std::string> write_memory_file(const std::string& path, const MemoryFile& file);

// The file, or the message that says what is wrong with it.
std::variant<MemoryFile, std::string> read_memory_file(const std::string& path);

}  // namespace bus_tool
