// The one JSON object that --json prints: members in the order added.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace bus_tool {

// A JSON string: quoted, with quotes, backslashes and control characters
// escaped. Other bytes pass unchanged.
std::string json_quote(std::string_view text);

// A JSON array of values that are JSON texts already.
std::string json_array(std::span<const std::string> values);

class JsonObject {
 public:
  // Distinct names: a string literal would otherwise choose the bool overload.
  JsonObject& add_string(std::string_view key, std::string_view value);
  JsonObject& add_number(std::string_view key, std::int64_t value);
  JsonObject& add_bool(std::string_view key, bool value);
  // A value that is a JSON text already (an array, an object).
  JsonObject& add_raw(std::string_view key, std::string_view json);

  std::string str() const { return "{" + members_ + "}"; }

 private:
  std::string members_;
};

}  // namespace bus_tool
