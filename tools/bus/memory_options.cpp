/*
 * Checks the options that name a profile, a field, a saved memory or a new ID or rate, and turns
 * them into members of `Options`. CLI11 first collects the raw strings into the MemoryGiven that
 * add_memory_options binds; after the parse, take_memory_options hands them to take, which loads
 * the profile and then checks what the command at hand needs. A check that fails throws BadOption,
 * and take_memory_options turns that into the message it returns. The command and the ID must
 * already be in `options`, since take switches on the one and compares or replaces the other.
 */
#include "memory_options.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "numbers.h"
#include "option_values.h"

namespace bus_tool {

namespace {

using Error = BadOption;

constexpr std::uint32_t kMaxId = 254;
// The largest std::int32_t, the type in which MemoryFile and Line hold a rate.
constexpr std::uint32_t kMaxBaud = 0x7FFFFFFF;

ServoProfile profile_from(const std::string& path, const BusProtocol& protocol) {
  auto loaded = load_profile(path);
  if (auto* message = std::get_if<std::string>(&loaded)) throw Error{*message};
  ServoProfile profile = std::get<ServoProfile>(std::move(loaded));
  if (!profile.protocol.empty() && profile.protocol != protocol.name) {
    throw Error{"the profile " + path + " is for " + profile.protocol + " servos; " +
                protocol.tool + " speaks " + protocol.name};
  }
  return profile;
}

const ProfileField& field_named(const ServoProfile& profile, const std::string& name) {
  if (const ProfileField* field = profile.field(name)) return *field;
  std::string names;
  for (const ProfileField& field : profile.fields)
    names += (names.empty() ? "" : ", ") + field.name;
  throw Error{"the profile has no field \"" + name + "\"; its fields: " + names};
}

const ProfileField& field_with(const ServoProfile& profile, FieldRole role, const char* command) {
  if (const ProfileField* field = profile.field_with(role)) return *field;
  throw Error{std::string(command) + " needs a profile that names the servo's " + role_name(role) +
              " field (a field with \"role\": \"" + role_name(role) + "\")"};
}

std::int64_t raw_for(const ProfileField& field, const std::string& text) {
  auto raw = raw_from_text(field, text);
  if (auto* message = std::get_if<std::string>(&raw)) throw Error{*message};
  return std::get<std::int64_t>(raw);
}

// The raw number for a rate. Where the servo keeps a code for its rate, the
// profile names each code by the rate it stands for ("115200": 1); other
// names (such as one for 0) leave the field a rate in its unit.
std::int64_t rate_code(const ProfileField& field, std::uint32_t rate) {
  const std::string text = std::to_string(rate);
  std::string rates;
  // Names are compared as text with the rate in plain decimal. With the names "57600": 1 and
  // "115200": 2, a rate of 115200 gives 2, while 9600 matches neither and is refused with both
  // listed.
  for (const auto& [name, raw] : field.values) {
    if (name == text) return raw;
    if (parse_number(name, kMaxBaud)) rates += (rates.empty() ? "" : ", ") + name;
  }
  if (!rates.empty()) {
    throw Error{"the profile's rate field names the rates " + rates + ", not " + text};
  }
  return raw_for(field, text);
}

// Throws at the first check that fails, which can leave `options` partly filled: dry_run and the
// profile are set before the command's own checks.
void take(const MemoryGiven& all, bool address_given, const BusProtocol& protocol,
          Options& options) {
  const char* const name = command_name(options.command);
  const auto profile = one(all.profile, "--profile");
  const auto field = one(all.field, "--field");
  const auto value = one(all.value, "--value");
  const auto out = one(all.out, "--out");
  const auto in = one(all.in, "--in");
  const auto to = one(all.to, "--to");
  if (all.dry_run > 1) throw Error{"--dry-run is given twice"};
  options.dry_run = all.dry_run > 0;
  if (profile) {
    if (profile->empty()) throw Error{"--profile wants a file"};
    options.profile = profile_from(*profile, protocol);
  }
  // An empty value counts as missing: `--out ""` gets the same message as no --out.
  const auto need = [&](const std::optional<std::string>& given, std::string_view option) {
    if (!given || given->empty()) throw Error{std::string(name) + " needs " + std::string(option)};
    return *given;
  };

  switch (options.command) {
    case Command::kRead:
      // This comes first because storing the field dereferences options.profile, which is set here
      // only when --profile was given. With a profile and no field, options.field is left alone,
      // which stands for every field.
      if (field && !profile) throw Error{"--field needs --profile, the file that names the fields"};
      if (profile && address_given) {
        throw Error{
            "a read with --profile takes --field NAME, or neither it nor --address for "
            "every field"};
      }
      if (field) options.field = field_named(*options.profile, *field).name;
      return;
    case Command::kWrite: {
      // None of the three given: a write without a profile, with nothing to fill in here.
      if (!field && !profile && !value) return;
      if (!profile) throw Error{"--field needs --profile, the file that names the fields"};
      const ProfileField& target = field_named(*options.profile, need(field, "--field"));
      if (address_given) throw Error{"a write of a field takes no --address: the profile has it"};
      if (!target.writable) throw Error{"the field " + target.name + " is read-only"};
      options.field = target.name;
      options.field_raw = raw_for(target, need(value, "--value"));
      return;
    }
    case Command::kSave:
      options.file = need(out, "--out FILE");
      return;
    case Command::kRestore: {
      options.file = need(in, "--in FILE");
      auto read = read_memory_file(options.file);
      if (auto* message = std::get_if<std::string>(&read)) throw Error{*message};
      options.saved = std::get<MemoryFile>(std::move(read));
      if (options.saved->protocol != protocol.name) {
        throw Error{options.file + " holds the memory of " +
                    (options.saved->protocol.empty() ? "another" : "a " + options.saved->protocol) +
                    " servo; " + protocol.tool + " speaks " + protocol.name};
      }
      // The saved ID is only the default; an ID given on the command line stays.
      if (!options.id_given) options.id = options.saved->id;
      return;
    }
    case Command::kSetId: {
      if (!options.profile) throw Error{"set-id needs --profile, the file that names the id field"};
      // Called for its check alone: it throws when the profile has no field with the ID role.
      field_with(*options.profile, FieldRole::kId, name);
      const std::string target = need(to, "--to ID");
      const auto id = parse_number(target, kMaxId);
      if (!id) throw Error{"--to wants an ID from 0 to 254, not \"" + target + "\""};
      // Numbers are compared, not text: `--to 0x05` is refused for a servo whose ID is 5.
      if (*id == options.id) throw Error{"the servo has ID " + target + " already"};
      options.to = *id;
      options.field_raw = *id;
      return;
    }
    case Command::kSetRate: {
      if (!options.profile) {
        throw Error{"set-rate needs --profile, the file that names the rate field"};
      }
      const ProfileField& rate = field_with(*options.profile, FieldRole::kRate, name);
      const std::string target = need(to, "--to RATE");
      const auto baud = parse_number(target, kMaxBaud);
      // parse_number takes 0, so a rate of zero needs its own test.
      if (!baud || *baud == 0) throw Error{"--to wants a rate in baud, not \"" + target + "\""};
      // Both forms are kept: for 115200 under the code 1, `to` is 115200 and field_raw is 1.
      options.to = *baud;
      options.field_raw = rate_code(rate, *baud);
      return;
    }
    case Command::kScan:
    case Command::kPing:
    case Command::kPorts:
      return;
  }
}

}  // namespace

// CLI11 writes into `given` during the parse, so it must still be alive then.
void add_memory_options(CLI::App& sub, Command command, MemoryGiven& given) {
  const bool dry_run =
      command == Command::kRestore || command == Command::kSetId || command == Command::kSetRate;
  if (command == Command::kRead || command == Command::kWrite || dry_run) {
    add_value(sub, "--profile", given.profile);
  }
  if (command == Command::kRead || command == Command::kWrite)
    add_value(sub, "--field", given.field);
  if (command == Command::kWrite) add_value(sub, "--value", given.value);
  if (command == Command::kSave) add_value(sub, "--out", given.out);
  if (command == Command::kRestore) add_value(sub, "--in", given.in);
  if (command == Command::kSetId || command == Command::kSetRate) add_value(sub, "--to", given.to);
  // Counted in an int so that take can see a repeat; with the override disabled, `--dry-run=false`
  // is refused.
  if (dry_run) sub.add_flag("--dry-run", given.dry_run)->disable_flag_override();
}

std::optional<std::string> take_memory_options(const MemoryGiven& given, bool address_given,
                                               const BusProtocol& protocol, Options& options) {
  try {
    take(given, address_given, protocol, options);
    return std::nullopt;
  } catch (const Error& e) {
    return e.message;
  }
}

}  // namespace bus_tool
