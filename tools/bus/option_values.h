// What both halves of the command line's checks share: the message they
// throw, and the options' values as CLI11 collects them, one a time.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace bus_tool {

// A value that does not fit, with the message for the user.
struct BadOption {
  std::string message;
};

// The option's value, if it was given once; BadOption if twice.
std::optional<std::string> one(const std::vector<std::string>& values, std::string_view option);

// One value a time: "--port a b" leaves b over, which is then refused.
void add_value(CLI::App& sub, const std::string& option, std::vector<std::string>& values);

}  // namespace bus_tool
