#include "memory_file.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

#include "numbers.h"
#include "protocol_list.h"

namespace bus_tool {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "servo-memory";
constexpr int kVersion = 1;
constexpr int kRowLength = 16;

struct Bad {
  std::string message;
};

Json rows_of(const MemoryFile& file) {
  Json rows = Json::object();
  for (int row = 0; row < kMemorySize; row += kRowLength) {
    std::string text;
    for (int address = row; address < row + kRowLength; ++address) {
      const auto& byte = file.bytes[static_cast<std::size_t>(address)];
      if (!byte) continue;
      if (!text.empty()) text += ' ';
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", *byte);
      text += digits;
    }
    // A row is whole or absent: the tool saves whole memories.
    if (!text.empty()) rows[hex(static_cast<std::uint32_t>(row), 2)] = text;
  }
  return rows;
}

// A row's bytes, split at its spaces: the one separator the tool writes, and
// the one a person editing the file is told of. Any other character, a tab or
// a no-break space too, is part of a word and so no hex byte.
std::vector<std::string> words_of(const std::string& row) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < row.size();) {
    const auto end = std::min(row.find(' ', at), row.size());
    if (end > at) words.push_back(row.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// A member that is a string, or "" where it is missing or no string.
std::string string_member(const Json& json, const char* key) {
  const auto it = json.find(key);
  return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void read_rows(const Json& rows, MemoryFile& file) {
  if (!rows.is_object()) throw Bad{"\"memory\" must map addresses to rows of hex bytes"};
  for (const auto& [key, row] : rows.items()) {
    const auto start = parse_number(key, kMemorySize - 1);
    if (!start) throw Bad{"the row key \"" + key + "\" is no address from 0x00 to 0xFF"};
    if (!row.is_string()) throw Bad{"row " + key + " must be a string of hex bytes"};
    const std::string text = row.get<std::string>();
    int address = static_cast<int>(*start);
    for (const std::string& word : words_of(text)) {
      const auto byte = parse_number("0x" + word, 0xFF);
      if (word.size() > 2 || !byte) {
        std::string message = "row " + key;
        message += ": \"" + word + "\" is no hex byte";
        throw Bad{message};
      }
      if (address >= kMemorySize) throw Bad{"row " + key + " runs past address 0xFF"};
      auto& slot = file.bytes[static_cast<std::size_t>(address)];
      if (slot)
        throw Bad{"address " + hex(static_cast<std::uint32_t>(address), 2) + " is given twice"};
      slot = static_cast<std::uint8_t>(*byte);
      ++address;
    }
  }
}

MemoryFile file_of(const Json& json) {
  if (!json.is_object() || string_member(json, "format") != kFormat) {
    throw Bad{"not a saved servo memory (its \"format\" is not \"servo-memory\")"};
  }
  const auto version = json.find("version");
  if (version == json.end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != kVersion) {
    throw Bad{"a saved memory of a version this tool does not know"};
  }
  MemoryFile file;
  const auto protocol = json.find("protocol");
  const auto id = json.find("id");
  const auto baud = json.find("baud");
  // Only a file of a protocol the tools know is a servo's memory; which of
  // them the tool speaks is its caller's to check.
  if (protocol == json.end() || !protocol->is_string() ||
      protocols::find(protocol->get<std::string>()) == nullptr) {
    throw Bad{"\"protocol\" must be " + protocols::names(" or ", "\"")};
  }
  if (id == json.end() || !id->is_number_unsigned() || id->get<std::uint64_t>() > 254) {
    throw Bad{"\"id\" must be a servo ID from 0 to 254"};
  }
  if (baud == json.end() || !baud->is_number_unsigned() || baud->get<std::uint64_t>() == 0 ||
      baud->get<std::uint64_t>() > 0x7FFFFFFF) {
    throw Bad{"\"baud\" must be a rate in baud"};
  }
  file.protocol = protocol->get<std::string>();
  file.id = static_cast<std::uint8_t>(id->get<unsigned>());
  file.baud = static_cast<std::int32_t>(baud->get<std::uint64_t>());
  file.time = string_member(json, "time");
  const auto rows = json.find("memory");
  if (rows == json.end()) throw Bad{"\"memory\" is missing"};
  read_rows(*rows, file);
  return file;
}

}  // namespace

std::string utc_now() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::optional<std::string> write_memory_file(const std::string& path, const MemoryFile& file) {
  Json json;
  json["format"] = kFormat;
  json["version"] = kVersion;
  json["protocol"] = file.protocol;
  json["id"] = file.id;
  json["baud"] = file.baud;
  json["time"] = file.time;
  json["memory"] = rows_of(file);

  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << json.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      return "cannot write " + path;
    }
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  if (error) {
    // Where a rename does not replace a file, the old one goes first.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::filesystem::rename(part, path, error);
  }
  if (error) return "cannot write " + path + ": " + error.message() + "; the memory is in " + part;
  return std::nullopt;
}

std::variant<MemoryFile, std::string> read_memory_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  std::ostringstream text;
  text << in.rdbuf();
  const Json json = Json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) return path + ": not valid JSON";
  try {
    return file_of(json);
  } catch (const Bad& bad) {
    return path + ": " + bad.message;
  }
}

}  // namespace bus_tool
