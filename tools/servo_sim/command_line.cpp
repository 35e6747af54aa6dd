/*
 * Turns the command line into Options, or into one message for the user, and holds the usage text.
 * CLI11 only splits the words into flags and strings; parse then reads the strings in a fixed
 * order, whatever order they were typed in, so that a check that depends on another option comes
 * after it. The helpers report a mistake by throwing Error, which parse_command_line catches and
 * returns as text, so the first mistake met is the one the user sees. Options not given keep the
 * defaults of the Options struct.
 */
#include "command_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <CLI/CLI.hpp>

#include "adapter_option.h"
#include "protocol_list.h"

namespace servo_sim::tool {

// The extern declaration in the header gives this const array external linkage, so the include
// above must stay. Defaults and limits are typed into the text by hand: a change to one in the
// code has to be repeated here.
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
  --rate-of ID=RATE     servo ID's UART runs at RATE baud: it hears only
                        requests sent at that rate and answers at it (the
                        others follow whatever rate the host sets); repeat
                        for more servos
  --mismatch silent|garbage
                        what a servo makes of a request at another rate:
                        nothing (the default), or it answers anyway at its
                        own rate, which the host reads as garbled bytes
  --clash ID            one more servo with ID, as when two servos were given
                        the same ID: both answer, and their replies collide
  --model memory|moving
                        what every servo is: a memory that keeps what it is
                        given (the default), or the virtual servo, whose
                        position follows its goal with torque on, whose
                        temperature rises with effort, and whose ID and rate
                        are in its memory (its layout: sim/profiles/)
  --tick-ms MS          moving servos' clock moves on MS milliseconds with
                        every packet on the line, not with the wall clock, so
                        that the same requests give the same readings
  --turnaround-us US    microseconds from a request's last byte to the first
                        byte of its reply (default 100)
  --instant             no line time: replies go out whole as soon as the
                        request is in, as fast tests want
  --echo                the host's own bytes come back to it first, as on
                        one-wire adapters that tie transmit to receive
  --adapter KIND        what hands the host the bytes its receiver has:
      byte              each byte as its stop bit ends (the default)
      uart[:trigger=N,timeout=CHARS]
                        a UART's FIFO: the bytes go once N are in (8), or
                        once the line has been quiet CHARS character times
                        (4) with bytes waiting
      usb[:latency=MS,packet=N]
                        a USB serial adapter: a packet goes once it holds N
                        bytes (62), or else when the latency timer, running
                        on every MS milliseconds (16; Linux sets 1 for a
                        program that asks for low latency), runs out
  --link PATH           also put a symbolic link to the device at PATH,
                        replacing an older link there; removed at exit
  --until-eof           also stop when standard input reaches end of file,
                        so the bus ends with the program that feeds it
  --baud RATE           accepted and ignored: the line runs at the rate the
                        host sets on the device
  --verbose             print every packet and reply on standard error
  --trace               after the device's line, print every byte that crosses
                        it as servo-tap does: one line per packet, decoded and
                        timed, bytes outside any packet, and each rate the
                        host sets ("line set to N baud") as it really reaches
                        the line
  --trace-json          the same as one JSON object per line
  --help                this text
  --version             the program's version

Every byte takes its time on the line at the rate the host set on the
device (ten bits a byte), in both directions, and replies that overlap in
time garble each other. Numbers are decimal or 0x-prefixed hex. Example:
  servo-sim --protocol rs --id 1 --id 2 --memory 1:42=0x34,0x12 \
            --fault 2:delay=50,cut=4 --rate-of 2=9600 --link /tmp/servo-bus
)";

namespace {

// Reads a whole number from 0 to max; anything else gives nullopt, and the caller words the
// message.
std::optional<unsigned long> number(std::string_view text, unsigned long max) {
  // strtoul needs a terminated string, which a string_view does not promise.
  const std::string s(text);
  // strtoul would read an empty text as 0 and wrap "-1" round to a huge value, so both are stopped
  // before it runs.
  if (s.empty() || s[0] == '-' || s[0] == '+') return std::nullopt;
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success, so an older error would look
  // like a failure here.
  errno = 0;
  const unsigned long value = std::strtoul(s.c_str(), &end, 0);
  // end stops at the first character that is not part of the number, so "12x" is refused.
  if (errno != 0 || *end != '\0' || value > max) return std::nullopt;
  return value;
}

// Keeps empty parts: "1,,2" gives three and an empty text gives one, so the readers of the parts
// get to refuse them. The parts are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// Carries a finished message from any depth of the parse up to parse_command_line. It does not
// derive from std::exception, so main's handler would not take it if it got past there.
struct Error {
  std::string message;
};

// what opens the message, so that it names the value that was wrong.
std::uint8_t byte_of(std::string_view text, std::string_view what) {
  const auto value = number(text, 0xFF);
  if (!value)
    throw Error{std::string(what) + " must be a number from 0 to 255: \"" + std::string(text) +
                "\""};
  return static_cast<std::uint8_t>(*value);
}

// Stops at 254, whereas the id fault goes through byte_of and can answer under 255 as well.
std::uint8_t servo_id(std::string_view text) {
  const auto value = number(text, 254);
  if (!value) throw Error{"a servo ID is a number from 0 to 254: \"" + std::string(text) + "\""};
  return static_cast<std::uint8_t>(*value);
}

// "ID:REST" into the ID and REST.
std::pair<std::uint8_t, std::string_view> id_and_rest(std::string_view text,
                                                      std::string_view option) {
  // Only the first colon splits, and the second half returned is a view into text.
  const auto colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw Error{std::string(option) + " wants ID:..., not \"" + std::string(text) + "\""};
  }
  return {servo_id(text.substr(0, colon)), text.substr(colon + 1)};
}

// Adds one KIND or KIND=VALUE to a servo's fault. The other members are left alone, so several
// kinds build up on one servo, while the same kind given again replaces its earlier value.
void add_fault(Fault& fault, std::string_view kind, Protocol protocol) {
  const auto eq = kind.find('=');
  const std::string_view name = kind.substr(0, eq);
  const std::string_view value = eq == std::string_view::npos ? "" : kind.substr(eq + 1);
  // Kept apart from value, which is empty in both cases: "silent=" is refused for having a value,
  // "delay" for lacking one.
  const bool has_value = eq != std::string_view::npos;
  const auto need_value = [&] {
    if (!has_value) throw Error{"fault \"" + std::string(name) + "\" wants a value"};
  };
  if (name == "silent" || name == "checksum") {
    if (has_value) throw Error{"fault \"" + std::string(name) + "\" takes no value"};
    (name == "silent" ? fault.silent : fault.corrupt_checksum) = true;
  } else if (name == "delay") {
    need_value();
    // At most ten minutes.
    const auto ms = number(value, 600000);
    if (!ms) throw Error{"delay is a number of milliseconds: \"" + std::string(value) + "\""};
    fault.delay_ms = static_cast<int>(*ms);
  } else if (name == "cut" || name == "noise") {
    need_value();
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
    const protocols::Description& described = protocols::description(protocol);
    // Whether a reply carries a command byte depends on the protocol, which is why parse reads the
    // faults only after the protocol is settled.
    if (!described.reply_has_command)
      throw Error{"an " + std::string(described.name) + " reply has no command byte to fault"};
    fault.command = byte_of(value, "command");
  } else if (name == "status") {
    need_value();
    fault.status = byte_of(value, "status");
  } else {
    throw Error{"unknown fault \"" + std::string(name) + "\""};
  }
}

// Reads "1:42=0x34,0x12" as servo 1, address 42 and the bytes 0x34 and 0x12.
MemoryPreset memory_preset(std::string_view text) {
  const auto [id, rest] = id_and_rest(text, "--memory");
  const auto eq = rest.find('=');
  if (eq == std::string_view::npos) {
    throw Error{"--memory wants ID:ADDR=B[,B...], not \"" + std::string(text) + "\""};
  }
  MemoryPreset preset{id, byte_of(rest.substr(0, eq), "an address"), {}};
  // "1:42=" leaves one empty part, which byte_of refuses, so a preset holds at least one byte.
  for (std::string_view b : split(rest.substr(eq + 1), ',')) {
    preset.bytes.push_back(byte_of(b, "a memory byte"));
  }
  // The sum is taken in size_t and cannot wrap at 8 bits. Two bytes at address 254 make 256 and
  // just fit; three make 257 and are refused.
  if (preset.address + preset.bytes.size() > 256) {
    throw Error{"--memory " + std::string(text) + " runs past address 255"};
  }
  return preset;
}

// CLI11's own wording for a value left out or given to a flag, in the words
// this program has always used; anything else in CLI11's words.
std::string mistake(const CLI::App& app, const CLI::ParseError& error) {
  // Works by matching the text of CLI11's messages, so a CLI11 release that words them differently
  // would show its own text to the user instead.
  std::string what = error.what();
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (name.empty()) continue;
    if (what.starts_with(name + ":") && what.ends_with(" missing")) return name + " wants a value";
    // This message names the flag without its dashes, so the leading "--" is cut off before
    // comparing. That needs names of at least two characters, which the long names registered in
    // parse have.
    if (what == name.substr(2) + " was given a disallowed flag override") {
      return name + " takes no value";
    }
  }
  return what;
}

// Registers the options, lets CLI11 split the words, then checks the values one option at a time.
// Throws Error at the first mistake.
Options parse(int argc, const char* const* argv) {
  Options options;
  // Values are taken as text, even the numeric ones, so that number and its callers decide what is
  // valid and can quote what was typed.
  std::string protocol_name, baud, mismatch, turnaround, model, tick, adapter;
  std::vector<std::string> id_texts, fault_texts, memory_texts, rate_texts, clash_texts;

  // CLI11 takes the words apart (--name VALUE and --name=VALUE, repeats, flags);
  // what the values mean is read below, so every message names the servo
  // or byte that is wrong. The usage text is our own, and so is --help.
  CLI::App app("servo-sim", "servo-sim");
  // Removes CLI11's built-in help option, which frees the name for the plain flag registered
  // below.
  app.set_help_flag();
  // Unknown words are collected, not refused at once, so that --help still works beside them and
  // the message further down can quote the first.
  app.allow_extras();
  // Without the override a flag would accept --verbose=false; with it off, that comes back as an
  // error which mistake turns into "takes no value".
  const auto flag = [&](const char* name, bool& target) {
    app.add_flag(name, target)->disable_flag_override();
  };
  // Each mention takes exactly one value and all mentions are kept. In "--id 1 2" the 2 is
  // therefore left over as an unknown argument and does not become a second ID.
  const auto repeated = [&](const char* name, std::vector<std::string>& texts) {
    app.add_option(name, texts)->take_all()->expected(1)->allow_extra_args(false);
  };
  flag("-h,--help", options.help);
  flag("--version", options.version);
  flag("--until-eof", options.until_eof);
  flag("--verbose", options.verbose);
  flag("--trace", options.trace);
  flag("--trace-json", options.trace_json);
  flag("--instant", options.line.instant);
  flag("--echo", options.line.echo);
  // Given more than once, the last one counts; CLI11 would otherwise refuse the repeat. The other
  // single-value options do the same.
  app.add_option("--protocol", protocol_name)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--link", options.link)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--baud", baud)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  repeated("--id", id_texts);
  repeated("--fault", fault_texts);
  repeated("--memory", memory_texts);
  repeated("--rate-of", rate_texts);
  repeated("--clash", clash_texts);
  app.add_option("--mismatch", mismatch)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--model", model)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--tick-ms", tick)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--turnaround-us", turnaround)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--adapter", adapter)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    throw Error{mistake(app, e)};
  }
  // Returns before the checks for required options, so that --help works on its own. The rest of
  // the Options is then unchecked, and the caller must look at these two flags first.
  if (options.help || options.version) return options;
  if (const auto extras = app.remaining(); !extras.empty()) {
    throw Error{"unknown argument \"" + extras.front() + "\""};
  }

  // Stays empty if the option was not given; that is reported only after the values checked below,
  // so a mistyped value is named first.
  std::optional<Protocol> protocol;
  if (app.count("--protocol") != 0) {
    const protocols::Description* described = protocols::find(protocol_name);
    if (described == nullptr)
      throw Error{"--protocol is " + protocols::names(" or ") + ", not \"" + protocol_name + "\""};
    protocol = described->id;
  }
  for (const std::string& text : id_texts) {
    const std::uint8_t id = servo_id(text);
    // An ID given twice counts once, so that each servo is added to the bus once. A second servo
    // on the same ID is asked for with --clash.
    if (std::find(options.ids.begin(), options.ids.end(), id) == options.ids.end()) {
      options.ids.push_back(id);
    }
  }
  // count tells an option given an empty value from one that was left out.
  if (app.count("--link") != 0 && options.link.empty()) throw Error{"--link wants a path"};
  // The number is checked and then dropped; nothing in Options holds it.
  if (app.count("--baud") != 0 && !number(baud, 0xFFFFFFFF)) throw Error{"--baud wants a number"};

  if (app.count("--mismatch") != 0) {
    if (mismatch == "silent") {
      options.line.mismatch = Mismatch::kSilent;
    } else if (mismatch == "garbage") {
      options.line.mismatch = Mismatch::kGarbage;
    } else {
      throw Error{"--mismatch is silent or garbage, not \"" + mismatch + "\""};
    }
  }
  if (app.count("--turnaround-us") != 0) {
    // Up to a second: beyond that it is a fault's delay, not a turnaround.
    const auto us = number(turnaround, 1000000);
    if (!us) {
      throw Error{"--turnaround-us is a number of microseconds up to 1000000: \"" + turnaround +
                  "\""};
    }
    options.line.turnaround = std::chrono::microseconds(*us);
  }

  // Must come before --tick-ms, which looks at the model chosen here.
  if (app.count("--model") != 0) {
    if (model == "memory") {
      options.model = Model::kMemory;
    } else if (model == "moving") {
      options.model = Model::kMoving;
    } else {
      throw Error{"--model is memory or moving, not \"" + model + "\""};
    }
  }
  if (app.count("--tick-ms") != 0) {
    // Up to a minute a packet: more says nothing a test could want.
    const auto ms = number(tick, 60000);
    // Zero is refused too, as a clock that moves on by nothing would stand still.
    if (!ms || *ms == 0) {
      throw Error{"--tick-ms is a number of milliseconds from 1 to 60000: \"" + tick + "\""};
    }
    if (options.model != Model::kMoving) throw Error{"--tick-ms is for --model moving"};
    options.tick = std::chrono::milliseconds(*ms);
  }
  if (app.count("--adapter") != 0) {
    auto parsed = parse_adapter(adapter);
    if (auto* message = std::get_if<std::string>(&parsed)) throw Error{*message};
    options.line.adapter = std::get<Adapter>(parsed);
    // CLI11 has already set the instant flag by now, so the two options clash in either order. An
    // explicit "byte" goes with --instant, since it gathers nothing.
    if (options.line.instant && options.line.adapter.kind != Adapter::Kind::kBytePaced) {
      throw Error{"--adapter gathers bytes in time, and an --instant line takes none"};
    }
  }

  if (!protocol) throw Error{"--protocol " + protocols::names("|") + " is required"};
  options.protocol = *protocol;
  if (options.ids.empty()) throw Error{"at least one --id is required"};
  // Keeps faults, presets, rates and clashes to servos that exist, so it can only be used once the
  // list of IDs is complete.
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
    // Indexing makes the entry on first use, so repeated --fault options for a servo add to one
    // Fault: "2:delay=50,cut=4" sets delay_ms to 50 and cut_after to 4 for servo 2.
    for (std::string_view kind : split(kinds, ',')) add_fault(options.faults[id], kind, *protocol);
  }
  for (std::string_view text : memory_texts) {
    // Stored before its ID is checked; if known throws, the whole Options is dropped with it.
    options.memory.push_back(memory_preset(text));
    known(options.memory.back().id, "--memory");
  }
  for (std::string_view text : rate_texts) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) {
      throw Error{"--rate-of wants ID=RATE, not \"" + std::string(text) + "\""};
    }
    const std::uint8_t id = servo_id(text.substr(0, eq));
    known(id, "--rate-of");
    // The limit is the largest signed 32-bit number, so the cast below loses nothing.
    const auto rate = number(text.substr(eq + 1), 0x7FFFFFFF);
    if (!rate || *rate == 0) {
      throw Error{"a rate is a number of baud above 0: \"" + std::string(text.substr(eq + 1)) +
                  "\""};
    }
    // A second rate for the same servo replaces the first.
    options.rates[id] = static_cast<std::uint32_t>(*rate);
  }
  for (const std::string& text : clash_texts) {
    const std::uint8_t id = servo_id(text);
    known(id, "--clash");
    // Repeats are kept, unlike those of --id: "--clash 1" given twice puts three servos on ID 1.
    options.clashes.push_back(id);
  }
  return options;
}

}  // namespace

// Only Error becomes a message here. Other exceptions, such as a failed allocation, go on to the
// caller.
std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv) {
  try {
    return parse(argc, argv);
  } catch (const Error& e) {
    return e.message;
  }
}

}  // namespace servo_sim::tool
