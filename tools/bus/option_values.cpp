/*
 * Keeps every repeat of an option in a vector through CLI11's take_all, so that one() can see a
 * second value and refuse it by the option's name.
 */
#include "option_values.h"

#include <CLI/CLI.hpp>

namespace bus_tool {

std::optional<std::string> one(const std::vector<std::string>& values, std::string_view option) {
  if (values.size() > 1) throw BadOption{std::string(option) + " is given twice"};
  if (values.empty()) return std::nullopt;
  return values.front();
}

void add_value(CLI::App& sub, const std::string& option, std::vector<std::string>& values) {
  sub.add_option(option, values)->allow_extra_args(false)->take_all();
}

}  // namespace bus_tool
