/*
 * Turns the command line into either checked Options or a message for the user, which main()
 * prints before it exits with 2. Parsing only fills in the fields; the rules about which options
 * go together follow it, first for --read, then for a live tap. Their order decides which message
 * a command line with several mistakes gets.
 */
#include "tap_options.h"

#include <CLI/CLI.hpp>

#include "protocol_list.h"

namespace servo_tap {

// Written by hand, not generated from the options registered below, so a change to one needs the
// same change in the other.
const char kUsage[] =
    R"(Usage: servo-tap --device PATH --protocol rs|b3m [--link PATH] [--save FILE [--force]] [--json]
       servo-tap --read FILE [--protocol rs|b3m] [--json]

Stands between a host and a servo line: opens the device for itself alone,
makes a pseudo-terminal for the host, and forwards bytes both ways, setting
the device to each rate the host sets. The first line on standard output is
the device the host opens instead; then one line per packet, as it passes:
its time in seconds since start, who sent it (host, or bus for the servos'
side), its bytes and its fields, and the time a reply took after its request.
Bytes that form no packet are shown as such. The device is read whatever the
host does: bytes the host leaves unread for a second, or that come while no
host has the line open, are dropped, and the trace says how many. Ends on
SIGINT or SIGTERM, or when the device goes away.

  --device PATH      the serial device, e.g. /dev/ttyUSB0
  --protocol rs|b3m  how to decode the packets
  --link PATH        also put a symbolic link to the host's device at PATH,
                     replacing an older link there; removed at exit
  --save FILE        also write the raw bytes with their times to FILE, which
                     must not exist yet
  --force            with --save, replace a file already there
  --read FILE        print the trace of a capture saved with --save
  --json             one JSON object per line instead of text
  --quiet            forward (and save) only, print no trace
  --help             this text
  --version          the program's version

Example:
  servo-tap --device /dev/ttyUSB0 --protocol rs --link /tmp/servo-tap --save bus.cap
)";

std::variant<Options, std::string> parse_command_line(int argc, const char* const* argv) {
  Options options;
  std::string protocol;
  CLI::App app{"", "servo-tap"};
  // Removes CLI11's built-in help, so that --help can be a plain flag and main() prints kUsage.
  // The built-in one throws a ParseError, which would come back from here as an error message.
  app.set_help_flag();
  app.add_flag("--help", options.help);
  app.add_flag("--version", options.version);
  app.add_option("--device", options.device);
  app.add_option("--link", options.link);
  app.add_option("--save", options.save);
  app.add_flag("--force", options.force);
  app.add_option("--read", options.read);
  app.add_option("--protocol", protocol);
  app.add_flag("--json", options.json);
  app.add_flag("--quiet", options.quiet);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return std::string(e.what());
  }
  // Comes before the checks, so "servo-tap --help" works without --device. A command line that
  // fails to parse has already returned its error by now.
  if (options.help || options.version) return options;
  // A name that is not found is refused for --read too. Leaving the option out is no error yet,
  // because read_capture() then takes the protocol from the capture's header.
  if (const protocols::Description* d = protocols::find(protocol)) {
    options.protocol = d->id;
  } else if (!protocol.empty()) {
    return "--protocol is " + protocols::names(" or ") + ", not \"" + protocol + "\"";
  }
  if (!options.read.empty()) {
    if (!options.device.empty() || !options.link.empty() || !options.save.empty() || options.force)
      return std::string(
          "--read prints a capture; it takes no --device, --link, --save or --force");
    return options;
  }
  if (options.force && options.save.empty())
    return std::string("--force replaces the file of --save; it takes --save FILE");
  // From here on it is a live tap. A bare "servo-tap" gets this message and hears of --protocol
  // only once --device is given.
  if (options.device.empty()) return std::string("--device is required (or --read FILE)");
  // Trace dereferences options.protocol without a check, even under --quiet, so no tap may start
  // while it is unset.
  if (!options.protocol) return "--protocol " + protocols::names(" or ") + " is required";
  return options;
}

}  // namespace servo_tap
