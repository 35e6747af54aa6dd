#include "command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string_view>

#include "memory_options.h"
#include "numbers.h"
#include "option_values.h"

namespace bus_tool {

namespace {

using Error = BadOption;

constexpr Command kCommands[] = {Command::kScan,    Command::kPing,  Command::kRead,
                                 Command::kWrite,   Command::kPorts, Command::kSave,
                                 Command::kRestore, Command::kSetId, Command::kSetRate};
constexpr const char* kCommandList =
    "scan, ping, read, write, ports, save, restore, set-id or set-rate";
constexpr std::uint32_t kMaxBaud = 0x7FFFFFFF;
constexpr std::uint32_t kMaxTimeoutMs = 60000;
constexpr std::uint32_t kMaxId = 254;
// The address is one byte: no servo memory reaches past 255.
constexpr int kAddressEnd = 256;

// Every option as given, before its value is checked: CLI11 splits the words
// and knows which command takes which option; the values are checked here,
// with messages that name the ranges.
struct Given {
  // Every time the option was given, so that twice can be refused.
  std::vector<std::string> port, protocol, baud, timeout, ids, id, address, length, data, word;
  int json = 0;
  MemoryGiven memory;
};

bool is_command(std::string_view word) {
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&](Command c) { return word == command_name(c); });
}

std::uint32_t number_of(std::string_view option, std::string_view text, std::uint32_t min,
                        std::uint32_t max) {
  const auto value = parse_number(text, max);
  if (!value || *value < min) {
    throw Error{std::string(option) + " wants a number from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not \"" + std::string(text) + "\""};
  }
  return *value;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Each rate once, in the order first given: a rate listed twice would only
// repeat its round.
std::vector<std::int32_t> rates_of(std::string_view text, const BusProtocol& protocol) {
  if (text == "common") return {protocol.common_rates.begin(), protocol.common_rates.end()};
  if (text == "all") return {protocol.all_rates.begin(), protocol.all_rates.end()};
  std::vector<std::int32_t> rates;
  for (std::string_view part : split(text, ',')) {
    const auto rate = static_cast<std::int32_t>(number_of("--baud", part, 1, kMaxBaud));
    if (std::find(rates.begin(), rates.end(), rate) == rates.end()) rates.push_back(rate);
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

// The words CLI11 left over, said in the tool's own terms: a second command,
// an option of another command, or one nobody knows.
[[noreturn]] void refuse_extra(const std::vector<std::string>& extras, const char* command,
                               const CLI::App& app) {
  const std::string& word = extras.front();
  if (word.empty() || word[0] != '-' || word == "-") {
    if (command == nullptr) {
      throw Error{"unknown command \"" + word + "\": " + kCommandList};
    }
    if (is_command(word)) throw Error{"one command at a time: \"" + word + "\" is one too many"};
    throw Error{std::string(command) + " takes no word \"" + word + "\""};
  }
  const std::string name = word.substr(0, word.find('='));
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_option_no_throw(name) != nullptr) {
      if (command == nullptr) {
        throw Error{"the command comes first, then its options: " + app.get_name() +
                    " scan --port NAME"};
      }
      throw Error{name + " is no option of " + command};
    }
  }
  throw Error{"unknown option \"" + name + "\""};
}

// A request whose bytes would run past the last address the servo takes is
// refused before the port opens: the library would send it, and a write
// would be half done.
void refuse_past_end(const char* request, const Options& options, int end) {
  if (options.address + options.length <= end) return;
  throw Error{std::string("a ") + request + " may not run past address " + std::to_string(end - 1) +
              " (address plus length at most " + std::to_string(end) +
              "): " + std::to_string(options.length) + (options.length == 1 ? " byte" : " bytes") +
              " from " + std::to_string(options.address)};
}

void add_line_options(CLI::App& sub, Given& given) {
  add_value(sub, "--port", given.port);
  add_value(sub, "--baud", given.baud);
  add_value(sub, "--timeout", given.timeout);
}

// The values as given, each at most once.
struct Values {
  std::optional<std::string> port, protocol, baud, timeout, ids, id, address, length, data, word;
};

Values values_of(const Given& given) {
  if (given.json > 1) throw Error{"--json is given twice"};
  return {one(given.port, "--port"),       one(given.protocol, "--protocol"),
          one(given.baud, "--baud"),       one(given.timeout, "--timeout"),
          one(given.ids, "--ids"),         one(given.id, "--id"),
          one(given.address, "--address"), one(given.length, "--length"),
          one(given.data, "--data"),       one(given.word, "--word")};
}

Options options_of(Command command, const Given& all, const BusProtocol& protocol) {
  const Values given = values_of(all);
  Options options;
  options.command = command;
  options.json = all.json > 0;
  const char* const name = command_name(command);
  const auto need = [&](const std::optional<std::string>& value, std::string_view option) {
    if (!value) throw Error{std::string(name) + " needs " + std::string(option)};
    return std::string_view(*value);
  };

  if (given.protocol && *given.protocol != protocol.name) {
    throw Error{std::string(protocol.tool) + " speaks " + protocol.name + " only, not \"" +
                *given.protocol + "\""};
  }
  if (command == Command::kPorts) return options;

  options.port = need(given.port, "--port");
  if (options.port.empty()) throw Error{"--port wants a device name"};

  options.rates = {protocol.default_baud};
  if (given.baud) options.rates = rates_of(*given.baud, protocol);
  if (options.rates.size() > 1 && command != Command::kScan) {
    throw Error{std::string("a list of rates is for scan; ") + name + " takes one --baud"};
  }
  if (given.timeout) {
    options.timeout_ms =
        static_cast<std::int32_t>(number_of("--timeout", *given.timeout, 1, kMaxTimeoutMs));
  }

  if (command == Command::kScan) {
    const std::string_view ids = given.ids ? std::string_view(*given.ids) : "0-254";
    const auto numbers = parse_number_list(ids, kMaxId);
    if (!numbers) {
      throw Error{"--ids wants IDs from 0 to 254, such as 0-254, 1-20 or 1,3,7-9; not \"" +
                  std::string(ids) + "\""};
    }
    for (std::uint32_t id : *numbers) options.ids.push_back(static_cast<std::uint8_t>(id));
    return options;
  }

  // Only a write may go to every servo at once: it awaits no answer.
  const std::uint32_t max_id = command == Command::kWrite ? kBroadcastId : kMaxId;
  if (command == Command::kRestore) {
    options.id_given = given.id.has_value();
    if (given.id) options.id = static_cast<std::uint8_t>(number_of("--id", *given.id, 0, kMaxId));
  } else {
    options.id = static_cast<std::uint8_t>(number_of("--id", need(given.id, "--id"), 0, max_id));
  }
  if (command == Command::kPing) return options;
  if (const auto message =
          take_memory_options(all.memory, given.address.has_value(), protocol, options)) {
    throw Error{*message};
  }
  if (command != Command::kRead && command != Command::kWrite) return options;
  if (options.reads_fields()) return options;
  if (options.writes_field()) {
    if (given.data || given.word) {
      throw Error{"a write of a field takes --value, not --data or --word"};
    }
    return options;
  }

  options.address =
      static_cast<std::uint8_t>(number_of("--address", need(given.address, "--address"), 0, 0xFF));
  if (command == Command::kRead) {
    if (given.length) {
      options.length = static_cast<int>(number_of(
          "--length", *given.length, 1, static_cast<std::uint32_t>(protocol.max_read_length)));
    }
    refuse_past_end("read", options, kAddressEnd);
    return options;
  }

  if (!given.data && !given.word) throw Error{"write needs the bytes to write: --data or --word"};
  if (given.data && given.word) throw Error{"write takes --data or --word, not both"};
  if (given.data) {
    options.data = bytes_of(*given.data);
  } else {
    const auto value = number_of("--word", *given.word, 0, 0xFFFF);
    options.data = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
  }
  options.length = static_cast<int>(options.data.size());
  if (options.length > protocol.max_write_length) {
    throw Error{std::string("a write takes at most ") + std::to_string(protocol.max_write_length) +
                " bytes, not " + std::to_string(options.length)};
  }
  refuse_past_end("write", options, protocol.write_end);
  return options;
}

Options parse(int argc, const char* const* argv, const BusProtocol& protocol) {
  Given given;
  bool version = false;
  CLI::App app{"", protocol.tool};
  // Before the commands are added, so that each inherits it; the text itself
  // is the tool's own (usage.cpp).
  app.set_help_flag("-h,--help");
  app.add_flag("--version", version)->disable_flag_override();
  app.allow_extras();
  app.require_subcommand(0, 1);

  CLI::App* subs[std::size(kCommands)] = {};
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    const Command command = kCommands[i];
    CLI::App& sub = *app.add_subcommand(command_name(command));
    subs[i] = &sub;
    sub.allow_extras();
    add_value(sub, "--protocol", given.protocol);
    sub.add_flag("--json", given.json)->disable_flag_override();
    if (command == Command::kPorts) continue;
    add_line_options(sub, given);
    switch (command) {
      case Command::kScan:
        add_value(sub, "--ids", given.ids);
        break;
      case Command::kPing:
        add_value(sub, "--id", given.id);
        break;
      case Command::kRead:
        add_value(sub, "--id", given.id);
        add_value(sub, "--address", given.address);
        add_value(sub, "--length", given.length);
        break;
      case Command::kWrite:
        add_value(sub, "--id", given.id);
        add_value(sub, "--address", given.address);
        add_value(sub, "--data", given.data);
        add_value(sub, "--word", given.word);
        break;
      case Command::kPorts:
        break;
      case Command::kSave:
      case Command::kRestore:
      case Command::kSetId:
      case Command::kSetRate:
        add_value(sub, "--id", given.id);
        break;
    }
    add_memory_options(sub, command, given.memory);
  }

  // CLI11 would take "--json=yes" as an attempt to override the flag and say
  // so in its own terms.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    for (std::string_view flag : {"--json", "--version", "--dry-run"}) {
      if (arg.starts_with(flag) && arg.size() > flag.size() && arg[flag.size()] == '=') {
        throw Error{std::string(flag) + " takes no value"};
      }
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    Options options;
    options.help = true;
    return options;
  } catch (const CLI::ArgumentMismatch& e) {
    // With one value an occurrence and no flag taking one, the only mismatch
    // left is a missing value: "--port: 1 required TEXT missing".
    const std::string what = e.what();
    throw Error{what.substr(0, what.find(':')) + " wants a value"};
  } catch (const CLI::ParseError& e) {
    throw Error{e.what()};
  }
  if (version) {
    Options options;
    options.version = true;
    return options;
  }
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    if (!subs[i]->parsed()) continue;
    if (!app.remaining().empty()) refuse_extra(app.remaining(), nullptr, app);
    if (!subs[i]->remaining().empty()) {
      refuse_extra(subs[i]->remaining(), command_name(kCommands[i]), app);
    }
    return options_of(kCommands[i], given, protocol);
  }
  if (!app.remaining().empty()) refuse_extra(app.remaining(), nullptr, app);
  throw Error{"no command: " + std::string(kCommandList)};
}

}  // namespace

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
    case Command::kPorts:
      return "ports";
    case Command::kSave:
      return "save";
    case Command::kRestore:
      return "restore";
    case Command::kSetId:
      return "set-id";
    case Command::kSetRate:
      return "set-rate";
  }
  return "?";
}

std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv,
                                                      const BusProtocol& protocol) {
  try {
    return parse(argc, argv, protocol);
  } catch (const Error& e) {
    return e.message;
  }
}

}  // namespace bus_tool
