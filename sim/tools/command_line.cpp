/*
 * Turns the command line into Options, or into a message for the user. parse() walks the arguments
 * once and keeps the fault and memory texts aside, because checking them needs the protocol and
 * the complete list of IDs. It then reads those texts through the small parsers above it, which
 * build on number() and split(). A bad argument throws Error from whatever depth it is found, and
 * parse_command_line() turns that into the returned string.
 */
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace servo_sim::tool {

const char kUsage[] =
    R"(Usage: servo-sim --protocol rs|b3m --id ID [--id ID ...] [options]

Plays servos on a pseudo-terminal. The first line on standard output is the
device a host opens; the servos answer until SIGINT, SIGTERM or SIGHUP.

  --protocol rs|b3m     the protocol every servo on this bus speaks
  --id ID               a servo with this ID (0 to 254), its 256 bytes of
                        memory zero; repeat for more servos
  --memory ID:ADDR=B[,B...]
                        preset servo ID's memory from address ADDR
  --fault ID:KIND[,KIND...]
                        make servo ID misbehave; repeat to add more kinds:
      silent            hears and applies every packet, never answers
      delay=MS          answers MS milliseconds late
      checksum          answers with a wrong checksum
      id=ID             answers under another ID
      command=B         answers with command byte B (b3m only)
      cut=K             sends only the first K bytes of each reply
      noise=N           sends N noise bytes (0xFF) before each reply
      status=B          answers with status byte B (the rs flags byte)
  --link PATH           also put a symbolic link to the device at PATH,
                        replacing an older link there; removed at exit
  --until-eof           also stop when standard input reaches end of file,
                        so the bus ends with the program that feeds it
  --baud RATE           accepted and ignored: a pseudo-terminal has no speed
  --verbose             print every packet and reply on standard error
  --help                this text
  --version             the program's version

Numbers are decimal or 0x-prefixed hex. Example:
  servo-sim --protocol rs --id 1 --id 2 --memory 1:42=0x34,0x12 \
            --fault 2:delay=50,cut=4 --link /tmp/servo-bus
)";

namespace {

// Gives the value only if the whole text is a number no greater than max. Base 0 lets strtoul take
// the 0x prefix, so "0x2C" gives 44, while "12x" fails because parsing stops at the x.
std::optional<unsigned long> number(std::string_view text, unsigned long max) {
  // strtoul needs a terminated string, and a view cut from an argument may end in the middle of
  // it.
  const std::string s(text);
  // strtoul accepts a minus sign and wraps the result into the unsigned range, so signs are
  // refused beforehand.
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success; an old value would look like
  // a failure.
  errno = 0;
  const unsigned long value = std::strtoul(s.c_str(), &end, 0);
  if (errno != 0 || *end != '\0' || value > max) return std::nullopt;
  return value;
}

// Keeps empty parts: "1,,2" gives "1", "" and "2", and an empty text gives one empty part. The
// callers' parsers then reject the empty part. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

struct Error {
  std::string message;
};

std::uint8_t byte_of(std::string_view text, std::string_view what) {
  const auto value = number(text, 0xFF);
  if (!value)
    throw Error{std::string(what) + " must be a number from 0 to 255: \"" + std::string(text) +
                "\""};
  return static_cast<std::uint8_t>(*value);
}

// Stops at 254 because 255 is the broadcast ID, which no single servo can have.
std::uint8_t servo_id(std::string_view text) {
  const auto value = number(text, 254);
  if (!value) throw Error{"a servo ID is a number from 0 to 254: \"" + std::string(text) + "\""};
  return static_cast<std::uint8_t>(*value);
}

// "ID:REST" into the ID and REST.
std::pair<std::uint8_t, std::string_view> id_and_rest(std::string_view text,
                                                      std::string_view option) {
  // Splits at the first colon; the returned rest is a view into the given text.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw Error{std::string(option) + " wants ID:..., not \"" + std::string(text) + "\""};
  }
  return {servo_id(text.substr(0, colon)), text.substr(colon + 1)};
}

// Adds one kind, such as "delay=50", to a fault that may already hold others. Giving the same kind
// again replaces its value.
void add_fault(Fault& fault, std::string_view kind, Protocol protocol) {
  const auto eq = kind.find('=');
  const std::string_view name = kind.substr(0, eq);
  // npos + 1 wraps to 0, so without this case "silent" would become its own value.
  const std::string_view value = eq == std::string_view::npos ? "" : kind.substr(eq + 1);
  const bool has_value = eq != std::string_view::npos;
  const auto need_value = [&] {
    if (!has_value) throw Error{"fault \"" + std::string(name) + "\" wants a value"};
  };
  if (name == "silent" || name == "checksum") {
    if (has_value) throw Error{"fault \"" + std::string(name) + "\" takes no value"};
    (name == "silent" ? fault.silent : fault.corrupt_checksum) = true;
  } else if (name == "delay") {
    need_value();
    // The limit, ten minutes, also keeps the cast to int in range.
    const auto ms = number(value, 600000);
    if (!ms) throw Error{"delay is a number of milliseconds: \"" + std::string(value) + "\""};
    fault.delay_ms = static_cast<int>(*ms);
  } else if (name == "cut" || name == "noise") {
    need_value();
    // Zero is allowed, and cut=0 differs from no cut: it leaves nothing of the reply itself.
    const auto n = number(value, 4096);
    if (!n) throw Error{std::string(name) + " is a byte count: \"" + std::string(value) + "\""};
    if (name == "cut") {
      fault.cut_after = *n;
    } else {
      fault.noise = *n;
    }
  } else if (name == "id") {
    need_value();
    fault.reply_id = byte_of(value, "id");
  } else if (name == "command") {
    need_value();
    if (protocol != Protocol::kB3m) throw Error{"an rs reply has no command byte to fault"};
    fault.command = byte_of(value, "command");
  } else if (name == "status") {
    need_value();
    fault.status = byte_of(value, "status");
  } else {
    throw Error{"unknown fault \"" + std::string(name) + "\""};
  }
}

MemoryPreset memory_preset(std::string_view text) {
  const auto [id, rest] = id_and_rest(text, "--memory");
  const auto eq = rest.find('=');
  if (eq == std::string_view::npos) {
    throw Error{"--memory wants ID:ADDR=B[,B...], not \"" + std::string(text) + "\""};
  }
  MemoryPreset preset{id, byte_of(rest.substr(0, eq), "an address"), {}};
  // "1:42=" splits into one empty part, which byte_of refuses, so a preset holds at least one
  // byte.
  for (std::string_view b : split(rest.substr(eq + 1), ',')) {
    preset.bytes.push_back(byte_of(b, "a memory byte"));
  }
  // Two bytes at 254 make 256 and just fit; two at 255 make 257 and are refused.
  if (preset.address + preset.bytes.size() > 256) {
    throw Error{"--memory " + std::string(text) + " runs past address 255"};
  }
  return preset;
}

Options parse(int argc, const char* const* argv) {
  Options options;
  std::optional<Protocol> protocol;
  std::vector<std::string_view> fault_texts;
  std::vector<std::string_view> memory_texts;

  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::optional<std::string_view> inline_value;
    // Only the first equals sign separates, so "--memory=1:42=0x34" leaves "1:42=0x34" as the
    // value.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      inline_value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    // Moves i past the argument it takes, so an option must call it exactly once. The next
    // argument is taken as it stands, even if it starts with dashes.
    const auto value = [&]() -> std::string_view {
      if (inline_value) return *inline_value;
      if (i + 1 >= argc) throw Error{std::string(arg) + " wants a value"};
      return argv[++i];
    };
    const auto flag = [&](bool& target) {
      if (inline_value) throw Error{std::string(arg) + " takes no value"};
      target = true;
    };

    // Help and version return at once: later arguments go unread and the required options are not
    // asked for, though an error earlier on the line still wins.
    if (arg == "--help" || arg == "-h") {
      flag(options.help);
      return options;
    } else if (arg == "--version") {
      flag(options.version);
      return options;
    } else if (arg == "--protocol") {
      const std::string_view name = value();
      if (name == "rs") {
        protocol = Protocol::kRs;
      } else if (name == "b3m") {
        protocol = Protocol::kB3m;
      } else {
        throw Error{"--protocol is rs or b3m, not \"" + std::string(name) + "\""};
      }
    } else if (arg == "--id") {
      const std::uint8_t id = servo_id(value());
      // A repeated ID is dropped without an error, so the list holds each ID once, in the order
      // given.
      if (std::find(options.ids.begin(), options.ids.end(), id) == options.ids.end()) {
        options.ids.push_back(id);
      }
    } else if (arg == "--fault") {
      fault_texts.push_back(value());
    } else if (arg == "--memory") {
      memory_texts.push_back(value());
    } else if (arg == "--link") {
      options.link = value();
      if (options.link.empty()) throw Error{"--link wants a path"};
    } else if (arg == "--baud") {
      // The rate is not stored, but a malformed one still stops the program.
      if (!number(value(), 0xFFFFFFFF)) throw Error{"--baud wants a number"};
    } else if (arg == "--until-eof") {
      flag(options.until_eof);
    } else if (arg == "--verbose") {
      flag(options.verbose);
    } else {
      throw Error{"unknown argument \"" + std::string(argv[i]) + "\""};
    }
  }

  if (!protocol) throw Error{"--protocol rs|b3m is required"};
  options.protocol = *protocol;
  if (options.ids.empty()) throw Error{"at least one --id is required"};
  // Runs only after the loop, so --fault or --memory may come before the --id it refers to.
  const auto known = [&](std::uint8_t id, std::string_view option) {
    if (std::find(options.ids.begin(), options.ids.end(), id) == options.ids.end()) {
      throw Error{std::string(option) + " names servo " + std::to_string(id) +
                  ", which has no --id"};
    }
  };
  // Faults are read once the protocol is known, whatever the order given.
  for (std::string_view text : fault_texts) {
    const auto [id, kinds] = id_and_rest(text, "--fault");
    known(id, "--fault");
    // Looking the fault up by ID lets separate options add up: "2:delay=50" and "2:cut=4" end in
    // the same Fault.
    for (std::string_view kind : split(kinds, ',')) add_fault(options.faults[id], kind, *protocol);
  }
  for (std::string_view text : memory_texts) {
    options.memory.push_back(memory_preset(text));
    known(options.memory.back().id, "--memory");
  }
  return options;
}

}  // namespace

// Only Error becomes a message; other exceptions, such as a failed allocation, pass through to the
// caller. Requests for help or the version come back as Options with their flag set, not as a
// string.
std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv) {
  try {
    return parse(argc, argv);
  } catch (const Error& e) {
    return e.message;
  }
}

}  // namespace servo_sim::tool
