/*
 * Builds the whole --help text as one string. Fixed wording is appended in print order, and the
 * tool's name, rates, length limits and example address come from the protocol passed in, so one
 * function serves several protocols. Two small helpers keep the explanations in one column: the
 * first places an option and its text, the second indents the lines that follow. Nothing is
 * printed here; the caller writes the returned string out.
 */
#include "usage.h"

#include "budget.h"
#include "numbers.h"

namespace bus_tool {

namespace {

// Where the options' explanations begin.
constexpr std::size_t kTextColumn = 20;

// "  --id ID" and its explanation, the first line aligned at kTextColumn.
std::string option_line(const std::string& option, const std::string& text) {
  // The option must have at most 20 characters: size() is unsigned, so a longer one would wrap the
  // padding count to a huge number and the string constructor would throw. "  --port NAME" has 13,
  // so 7 spaces follow.
  return option + std::string(kTextColumn - option.size(), ' ') + text + "\n";
}

// Carries an explanation on to another line, with 20 spaces where the option would stand. It may
// be called several times after one option_line.
std::string continued(const std::string& text) {
  return std::string(kTextColumn, ' ') + text + "\n";
}

}  // namespace

// The calls stand in print order, so continuation lines must come straight after the option they
// belong to. The wording is kept by hand and not derived from the parser's rules.
std::string usage(const BusProtocol& protocol) {
  const std::string tool = protocol.tool;
  const std::string name = protocol.name;
  // Joins rates with commas and no spaces, the form --baud takes, so a printed list can be copied
  // into a command. Rates 9600 and 115200 give "9600,115200"; an empty span gives an empty string.
  const auto list = [](std::span<const std::int32_t> rates) {
    std::string text;
    for (std::int32_t rate : rates) {
      if (!text.empty()) text += ",";
      text += std::to_string(rate);
    }
    return text;
  };
  // Formatted as hex once, for the three examples below that use it.
  const std::string address = hex(static_cast<std::uint32_t>(protocol.example_address), 2);

  std::string text = "Usage: " + tool + " COMMAND --port NAME [options]\n";
  text += "       " + tool + " ports [--json]\n\n";
  text += "Finds and talks to " + std::string(protocol.title) + " servos on a serial line.\n\n";
  text += "Commands:\n";
  text += option_line("  scan", "ping every ID of a range, at one rate or several, and");
  text += continued("list the servos that answered");
  text += option_line("  ping", "ask one servo whether it is there");
  text += option_line("  read", "read bytes of one servo's memory");
  text += option_line("  write", "write bytes to one servo's memory, or to every servo's");
  text += option_line("  ports", "list this machine's serial ports and whether each opens");
  text += continued("now; needs no --port and sends nothing");
  text += option_line("  save", "read one servo's whole memory into a file");
  text += option_line("  restore", "show how a servo differs from a saved file, write what");
  text += continued("differs, and read it back");
  text += option_line("  set-id", "give a servo another ID (its profile names the field)");
  text += option_line("  set-rate", "set a servo's line rate (its profile names the field)");
  text += "\nOptions:\n";
  text +=
      option_line("  --port NAME", "the serial port, for all but ports: /dev/ttyUSB0 on Linux,");
  // Each backslash is doubled in the source; the user sees \\.\COM10, the form Windows needs for
  // port numbers above 9.
  text += continued("COM3 or \\\\.\\COM10 on Windows");
  text += option_line(
      "  --baud RATE",
      "the line rate, default " + std::to_string(protocol.default_baud) + "; a scan also takes");
  text += continued("a list such as 9600,115200, or \"common\":");
  text += continued(list(protocol.common_rates));
  text +=
      continued("or \"all\", every rate " + std::string(protocol.title) + " servos can be set to:");
  text += continued(list(protocol.all_rates));
  text += option_line("  --ids LIST", "scan: the IDs to ping, default 0-254; also 1-20 or 1,3,7-9");
  text += option_line("  --id ID", "the servo, 0 to 254 (not for scan); write also takes");
  text += continued("255, every servo at once, which none answers");
  text += option_line("  --address ADDR", "read, write: the first memory address, 0 to 255");
  // The limit printed is the protocol's own, the same value the parser checks --length against.
  text += option_line("  --length N", "read: the byte count, 1 to " +
                                          std::to_string(protocol.max_read_length) + ", default 1");
  text += option_line("  --data B[,B...]",
                      "write: the bytes, at most " + std::to_string(protocol.max_write_length));
  text += option_line("  --word VALUE", "write: a 16-bit value, low byte first (or --data)");
  text += option_line("  --profile FILE", "the servo's profile, a JSON file naming its fields");
  text += continued("(docs/servo-profiles.md); read with no --address or");
  text += continued("--field shows every field");
  text += option_line("  --field NAME", "read, write: one field of the profile, in its unit");
  text += option_line("  --value V", "write of a field: in its unit (12.5), or a value's name");
  text += option_line("  --out FILE", "save: the file to write");
  text += option_line("  --in FILE", "restore: the saved file; --id defaults to its servo");
  text += option_line("  --to ID|RATE", "set-id: the new ID; set-rate: the new rate in baud");
  text += option_line("  --dry-run", "restore, set-id, set-rate: show what would be written,");
  text += continued("write nothing");
  // Both defaults come from constants, and a scan computes its default budget from the same
  // kScanAllowanceMs, so the text follows a change of value.
  text += option_line("  --timeout MS", "how long a servo may take to answer; default " +
                                            std::to_string(kScanAllowanceMs) + " ms a");
  text += continued("ping for scan, " + std::to_string(kRequestAllowanceMs) +
                    " ms otherwise; the packets' time on");
  text += continued("the line at the rate is added to it, given or not");
  text += option_line("  --json", "print one JSON object on standard output");
  // The fixed part takes 13 characters, which leaves 7 of the 20 columns for the protocol's name.
  text += option_line("  --protocol " + name, "optional: this program speaks " + name + " only");
  text += option_line("  --version", "the program's version");
  text += option_line("  --help", "this text");
  text += "\nNumbers are decimal or 0x-prefixed hex. A scan shows its progress on\n";
  text += "standard error; results go to standard output.\n";
  text += "\nA scan tells each ID that answered rightly, with the servo's own status\n";
  text += "bits if it sent any, from each ID that answered wrongly (another ID, a bad\n";
  text += "checksum, a reply cut short or garbled); silent IDs are not listed.\n";
  text += "\nNothing is written to a servo but by write, restore, set-id and set-rate.\n";
  text += "With a profile, restore writes only its writable fields and leaves the ID\n";
  text += "and rate fields to set-id and set-rate.\n";
  text += "\nExamples:\n";
  text += "  " + tool + " scan --port /dev/ttyUSB0 --baud common --ids 0-30\n";
  text += "  " + tool + " ping --port COM3 --id 1\n";
  text += "  " + tool + " read --port /dev/ttyUSB0 --id 1 --address " + address +
          " --length 2 --json\n";
  // The two write examples show both ways to give bytes: --word 0x1234 stands for 0x34 then 0x12,
  // while --data 0x10,0x27 lists the bytes themselves, the same two as --word 0x2710.
  text += "  " + tool + " write --port COM3 --id 1 --address " + address + " --word 0x1234\n";
  text += "  " + tool + " write --port COM3 --id 1 --address " + address + " --data 0x10,0x27\n";
  text += "  " + tool + " read --port COM3 --id 1 --profile servo.json\n";
  text += "  " + tool + " write --port COM3 --id 1 --profile servo.json --field goal --value 45\n";
  text += "  " + tool + " save --port /dev/ttyUSB0 --id 1 --out servo1.json\n";
  text += "  " + tool + " restore --port COM3 --in servo1.json --profile servo.json --dry-run\n";
  text += "  " + tool + " set-id --port COM3 --id 1 --to 2 --profile servo.json\n";
  text += "  " + tool + " set-rate --port COM3 --id 1 --to 1000000 --profile servo.json\n";
  text += "  " + tool + " ports --json\n";
  // These numbers must agree with ExitStatus in report.h, which the commands return.
  text += "\nExit status: 0 success; 1 a servo did not answer, or answered wrongly, or\n";
  text += "the port did not open; 2 bad arguments.\n";
  return text;
}

}  // namespace bus_tool
