/*
 * Turns the argument vector into Options, or into a message saying what is wrong with it.
 * Arguments are first sorted into options and plain words against a table of rules; the single
 * word left names the command, and the table then says whether each given option belongs to it.
 * Values are converted and range-checked after that, some against limits from the protocol.
 * Failures at any depth are thrown as Error and become the returned message in the outermost
 * function.
 */
#include "command_line.h"

#include <map>
#include <string_view>

#include "numbers.h"

namespace bus_tool {

namespace {

// Private to this file and not derived from std::exception, so a handler for that type would miss
// it; parse_command_line must catch it.
struct Error {
  std::string message;
};

// One bit per command, so a set of commands fits in an unsigned: enumerator value 2 gives 1 << 2,
// or 4. Values must stay below the width of unsigned.
constexpr unsigned bit(Command command) {
  return 1U << static_cast<unsigned>(command);
}
constexpr unsigned kEvery =
    bit(Command::kScan) | bit(Command::kPing) | bit(Command::kRead) | bit(Command::kWrite);
constexpr unsigned kOneServo = bit(Command::kPing) | bit(Command::kRead) | bit(Command::kWrite);
constexpr unsigned kMemory = bit(Command::kRead) | bit(Command::kWrite);

struct OptionRule {
  std::string_view name;
  bool takes_value;
  unsigned commands;
};

constexpr OptionRule kRules[] = {
    {"--port", true, kEvery},
    {"--protocol", true, kEvery},
    {"--baud", true, kEvery},
    {"--timeout", true, kEvery},
    {"--json", false, kEvery},
    {"--ids", true, bit(Command::kScan)},
    {"--id", true, kOneServo},
    {"--address", true, kMemory},
    {"--length", true, bit(Command::kRead)},
    {"--data", true, bit(Command::kWrite)},
    {"--word", true, bit(Command::kWrite)},
};

constexpr Command kCommands[] = {Command::kScan, Command::kPing, Command::kRead, Command::kWrite};
// The largest int32_t, so the cast of a rate cannot overflow.
constexpr std::uint32_t kMaxBaud = 0x7FFFFFFF;
constexpr std::uint32_t kMaxTimeoutMs = 60000;
constexpr std::uint32_t kMaxId = 254;

const OptionRule* rule_of(std::string_view name) {
  for (const OptionRule& rule : kRules) {
    if (rule.name == name) return &rule;
  }
  return nullptr;
}

// The upper limit goes to parse_number and the lower one is checked here, so callers may narrow
// the result to a type that holds their limits.
std::uint32_t number_of(std::string_view option, std::string_view text, std::uint32_t min,
                        std::uint32_t max) {
  const auto value = parse_number(text, max);
  if (!value || *value < min) {
    throw Error{std::string(option) + " wants a number from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not \"" + std::string(text) + "\""};
  }
  return *value;
}

// Always returns at least one part, even for empty text. Empty parts are kept: "1,,3" gives "1",
// "" and "3", and the number check is left to judge the middle one. The parts are views into text
// and live no longer than it does.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::int32_t> rates_of(std::string_view text, const BusProtocol& protocol) {
  if (text == "common") return {protocol.common_rates.begin(), protocol.common_rates.end()};
  std::vector<std::int32_t> rates;
  for (std::string_view part : split(text, ',')) {
    rates.push_back(static_cast<std::int32_t>(number_of("--baud", part, 1, kMaxBaud)));
  }
  return rates;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  for (std::string_view part : split(text, ',')) {
    bytes.push_back(static_cast<std::uint8_t>(number_of("--data", part, 0, 0xFF)));
  }
  return bytes;
}

// The options given, by name, and the words that are no option.
struct Given {
  // Keys view the names in kRules and values view argv, so argv must outlive this. A flag is
  // stored with an empty value; its presence is what counts.
  std::map<std::string_view, std::string_view> options;
  std::vector<std::string_view> words;
};

Given collect(int argc, const char* const* argv) {
  Given given;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!arg.starts_with("-") || arg == "-") {
      given.words.push_back(arg);
      continue;
    }
    std::optional<std::string_view> value;
    // Splits at the first '=', so --port=a=b gives the value a=b. The value is taken before arg is
    // shortened, or it would be lost.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    const OptionRule* rule = rule_of(arg);
    if (rule == nullptr) throw Error{"unknown option \"" + std::string(arg) + "\""};
    if (!rule->takes_value && value) throw Error{std::string(arg) + " takes no value"};
    if (rule->takes_value && !value) {
      if (i + 1 >= argc) throw Error{std::string(arg) + " wants a value"};
      // Takes the next argument whatever it looks like, even with a leading dash, and steps i past
      // it.
      value = argv[++i];
    }
    // emplace fails on a key already there, so --id 1 --id=2 is refused rather than one of them
    // silently winning.
    if (!given.options.emplace(rule->name, value.value_or("")).second) {
      throw Error{std::string(arg) + " is given twice"};
    }
  }
  return given;
}

Command command_of(const Given& given) {
  if (given.words.empty()) throw Error{"no command: scan, ping, read or write"};
  if (given.words.size() > 1) {
    throw Error{"one command at a time: \"" + std::string(given.words[1]) + "\" is one too many"};
  }
  for (Command command : kCommands) {
    if (given.words[0] == command_name(command)) return command;
  }
  throw Error{"unknown command \"" + std::string(given.words[0]) + "\": scan, ping, read or write"};
}

Options parse(int argc, const char* const* argv, const BusProtocol& protocol) {
  const Given given = collect(argc, argv);
  Options options;
  options.command = command_of(given);
  const char* const name = command_name(options.command);
  for (const auto& [option, value] : given.options) {
    // rule_of cannot return null here, because the keys were copied from the table.
    if ((rule_of(option)->commands & bit(options.command)) == 0) {
      throw Error{std::string(option) + " is no option of " + name};
    }
  }
  const auto get = [&](std::string_view option) -> std::optional<std::string_view> {
    const auto found = given.options.find(option);
    if (found == given.options.end()) return std::nullopt;
    return found->second;
  };
  const auto need = [&](std::string_view option) {
    const auto value = get(option);
    if (!value) throw Error{std::string(name) + " needs " + std::string(option)};
    return *value;
  };

  if (const auto p = get("--protocol"); p && *p != protocol.name) {
    throw Error{std::string(protocol.tool) + " speaks " + protocol.name + " only, not \"" +
                std::string(*p) + "\""};
  }
  options.port = need("--port");
  if (options.port.empty()) throw Error{"--port wants a device name"};
  options.json = get("--json").has_value();

  options.rates = {protocol.default_baud};
  if (const auto baud = get("--baud")) options.rates = rates_of(*baud, protocol);
  // Checked after expansion, so outside a scan "common" is refused too if it stands for several
  // rates.
  if (options.rates.size() > 1 && options.command != Command::kScan) {
    throw Error{std::string("a list of rates is for scan; ") + name + " takes one --baud"};
  }
  if (const auto t = get("--timeout")) {
    options.timeout_ms = static_cast<std::int32_t>(number_of("--timeout", *t, 1, kMaxTimeoutMs));
  }

  if (options.command == Command::kScan) {
    const std::string_view ids = get("--ids").value_or("0-254");
    const auto numbers = parse_number_list(ids, kMaxId);
    if (!numbers) {
      throw Error{"--ids wants IDs from 0 to 254, such as 0-254, 1-20 or 1,3,7-9; not \"" +
                  std::string(ids) + "\""};
    }
    for (std::uint32_t id : *numbers) options.ids.push_back(static_cast<std::uint8_t>(id));
    return options;
  }

  options.id = static_cast<std::uint8_t>(number_of("--id", need("--id"), 0, kMaxId));
  if (options.command == Command::kPing) return options;

  options.address = static_cast<std::uint8_t>(number_of("--address", need("--address"), 0, 0xFF));
  if (options.command == Command::kRead) {
    if (const auto length = get("--length")) {
      options.length = static_cast<int>(
          number_of("--length", *length, 1, static_cast<std::uint32_t>(protocol.max_read_length)));
    }
    return options;
  }

  const auto data = get("--data");
  const auto word = get("--word");
  // Equal means that both or neither were given; exactly one is needed.
  if (data.has_value() == word.has_value()) throw Error{"write needs --data or --word, not both"};
  if (data) {
    options.data = bytes_of(*data);
  } else {
    const auto value = number_of("--word", *word, 0, 0xFFFF);
    options.data = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
  }
  options.length = static_cast<int>(options.data.size());
  if (options.length > protocol.max_write_length) {
    throw Error{std::string("a write takes at most ") + std::to_string(protocol.max_write_length) +
                " bytes, not " + std::to_string(options.length)};
  }
  // write_end is the first address a write may not touch, and 0 means no such limit. With 128, two
  // bytes from 126 end at 128 and pass; three would reach 129 and are refused. The sum is at least
  // int wide, so it does not wrap at 256.
  if (protocol.write_end != 0 && options.address + options.length > protocol.write_end) {
    throw Error{std::string("a write may not run past address ") +
                std::to_string(protocol.write_end) + ": " + std::to_string(options.length) +
                " bytes from " + std::to_string(options.address)};
  }
  return options;
}

}  // namespace

// Serves both ways: command_of matches the typed word against these strings, and messages and the
// JSON report print them.
const char* command_name(Command command) {
  switch (command) {
    case Command::kScan:
      return "scan";
    case Command::kPing:
      return "ping";
    case Command::kRead:
      return "read";
    case Command::kWrite:
      return "write";
  }
  return "?";
}

std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv,
                                                      const BusProtocol& protocol) {
  // Help is looked for before any parsing, so it works beside arguments that would be refused, and
  // with no command at all.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      Options options;
      options.help = true;
      return options;
    }
  }
  try {
    return parse(argc, argv, protocol);
  } catch (const Error& e) {
    return e.message;
  }
}

}  // namespace bus_tool
