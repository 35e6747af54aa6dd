// A servo profile: the user's JSON file that names the fields of a servo
// model's memory (docs/servo-profiles.md), and what a field's bytes mean in
// its unit.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace bus_tool {

enum class FieldRole { kNone, kId, kRate, kTorque, kGoal, kPresent };

struct ProfileField {
  std::string name;
  int address = 0;
  int width = 1;
  bool is_signed = false;
  double scale = 1;
  std::string unit;
  bool writable = false;
  std::string description;
  // Names for raw numbers, in the order the file gives them.
  std::vector<std::pair<std::string, std::int64_t>> values;
  FieldRole role = FieldRole::kNone;

  int end() const { return address + width; }
  std::int64_t min_raw() const;
  std::int64_t max_raw() const;
};

struct ServoProfile {
  std::string name;
  // "rs", "b3m", or empty for either.
  std::string protocol;
  // In address order.
  std::vector<ProfileField> fields;

  const ProfileField* field(std::string_view name) const;
  const ProfileField* field_with(FieldRole role) const;
  // The field that holds this address, if any.
  const ProfileField* field_at(int address) const;
};

// The profile in the file, or the message that says what is wrong with it
// (the file's name first).
std::variant<ServoProfile, std::string> load_profile(const std::string& path);
// The same from text; `source` names it in messages.
std::variant<ServoProfile, std::string> parse_profile(std::string_view text,
                                                      const std::string& source);

// The raw number the field's bytes hold; `bytes` starts at the field.
std::int64_t raw_of(const ProfileField& field, std::span<const std::uint8_t> bytes);
// The field's bytes for a raw number within its range, low byte first.
std::vector<std::uint8_t> bytes_of(const ProfileField& field, std::int64_t raw);

// The raw number in the field's unit, for people: "-45.0 deg", "on (1)".
std::string value_text(const ProfileField& field, std::int64_t raw);
// The same as a number in the unit, for JSON.
double value_in_unit(const ProfileField& field, std::int64_t raw);

// What the user typed for the field, in its unit or by a value's name, as a
// raw number; or the message that says why it does not fit.
std::variant<std::int64_t, std::string> raw_from_text(const ProfileField& field,
                                                      std::string_view text);

const char* role_name(FieldRole role);

}  // namespace bus_tool
