/*
 * Turns a JSON profile into a checked list of fields in address order, and converts a field's
 * value between bytes, a raw number and text in its unit. load_profile reads the file and hands
 * the text to parse_profile, which runs profile_of and, through it, field_of for each entry. A
 * check that fails throws Bad, and parse_profile turns that into the message its caller gets in
 * place of a profile. The conversions meet at the raw number: raw_of and bytes_of deal with the
 * servo's bytes, value_text and raw_from_text with people. They check neither width nor scale
 * themselves and rely on field_of having done so.
 */
#include "servo_profile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "numbers.h"
#include "protocol_list.h"

namespace bus_tool {

namespace {

using json = nlohmann::ordered_json;

// Carries a message out of the nested checks to parse_profile, which catches it. A helper that
// throws it must therefore run beneath parse_profile, or the exception escapes to the caller.
struct Bad {
  std::string message;
};

// One past the last address. It is compared with ProfileField::end(), which is also one past, so a
// field may end at exactly 256 and thereby fill address 255.
constexpr int kAddressEnd = 256;

// Read in both directions: field_of looks up a role by its text, role_name finds the text for a
// role. kNone has no entry, so it cannot be asked for in a file. A new role needs an entry here
// and a place in the message in field_of that lists them.
constexpr std::pair<const char*, FieldRole> kRoles[] = {
    {"id", FieldRole::kId},     {"rate", FieldRole::kRate},       {"torque", FieldRole::kTorque},
    {"goal", FieldRole::kGoal}, {"present", FieldRole::kPresent},
};

// A member the format does not know is most likely a misspelt one the user
// meant: refused, so that it does not silently fall back to a default.
void refuse_unknown(const json& object, std::initializer_list<std::string_view> known,
                    const std::string& where) {
  for (const auto& [key, value] : object.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      std::string message = where;
      message += ": unknown member \"" + key + "\"";
      throw Bad{message};
    }
  }
}

// Returns a reference into the object, not a copy, so the object must outlive its use.
const json& member(const json& object, const char* key, const std::string& where) {
  const auto it = object.find(key);
  if (it == object.end()) throw Bad{where + ": \"" + key + "\" is missing"};
  return *it;
}

std::string text_member(const json& object, const char* key, const std::string& where,
                        bool required) {
  // An absent optional member and one given as "" come out the same. The required flag demands
  // that the member is there, not that it has content: callers that need content check it
  // themselves, as good_name does for a field's name.
  const auto it = object.find(key);
  if (it == object.end()) {
    if (required) throw Bad{where + ": \"" + key + "\" is missing"};
    return "";
  }
  if (!it->is_string()) throw Bad{where + ": \"" + key + "\" must be a string"};
  return it->get<std::string>();
}

bool good_name(const std::string& name) {
  // The casts matter: the cctype functions are undefined for a negative char, which a byte of
  // UTF-8 text can be.
  if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

// A JSON whole number, kept as large as it is: one past the signed 64-bit
// range would read as a negative number, and be taken for one.
std::int64_t integer_of(const json& value) {
  // The largest raw number a field can hold is 4294967295, so a number capped to INT64_MAX here
  // still fails the range check of the caller.
  if (value.is_number_unsigned() &&
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return INT64_MAX;
  }
  return value.get<std::int64_t>();
}

// A whole number given as a JSON number or as a decimal or 0x string: a
// manual gives addresses in hex, and JSON has no hex numbers.
std::int64_t whole_number(const json& value, const std::string& what) {
  // A number written as 34.0 is a floating-point value in JSON and is refused, even though it is
  // whole.
  if (value.is_number_integer()) return integer_of(value);
  if (value.is_string()) {
    std::string text = value.get<std::string>();
    // The sign is taken off before parsing and put back afterwards, so "-5" becomes -5 and the
    // address check can refuse it by its range. The 32-bit limit passed to parse_number keeps the
    // negation well within 64 bits.
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.erase(0, 1);
    if (const auto number = parse_number(text, 0xFFFFFFFF)) {
      return negative ? -static_cast<std::int64_t>(*number) : static_cast<std::int64_t>(*number);
    }
  }
  throw Bad{what + " must be a whole number, such as 34 or \"0x22\""};
}

// A number for a message, as the file gives it.
std::string given_text(const json& given, std::int64_t number) {
  // dump() shows a number as the file has it even where integer_of capped it. A string is shown by
  // its parsed value, so an address of "0x100" is reported as 256.
  return given.is_number_integer() ? given.dump() : std::to_string(number);
}

// The order of the checks matters. The name comes first so that later messages can use it; until
// then the field goes by its position, counted from 1. Width and sign must be set before the named
// values, because min_raw and max_raw depend on both.
ProfileField field_of(const json& object, std::size_t index) {
  std::string where = "field " + std::to_string(index + 1);
  if (!object.is_object()) throw Bad{where + " must be an object"};
  ProfileField field;
  field.name = text_member(object, "name", where, true);
  if (!good_name(field.name)) {
    throw Bad{where + ": the name \"" + field.name +
              "\" must start with a letter and hold only letters, digits, _ and -"};
  }
  where = "field \"" + field.name + "\"";
  refuse_unknown(object,
                 {"name", "address", "width", "signed", "scale", "unit", "access", "description",
                  "values", "role"},
                 where);

  const std::int64_t address = whole_number(member(object, "address", where), where + ": address");
  if (address < 0 || address >= kAddressEnd) {
    throw Bad{where + ": address must be from 0 to 255, not " +
              given_text(member(object, "address", where), address)};
  }
  field.address = static_cast<int>(address);
  const json& width = member(object, "width", where);
  // The type is tested before the value is fetched: get on a string would throw the JSON library's
  // own exception, which parse_profile does not catch.
  if (!width.is_number_integer() ||
      (width.get<std::int64_t>() != 1 && width.get<std::int64_t>() != 2 &&
       width.get<std::int64_t>() != 4)) {
    throw Bad{where + ": width must be 1, 2 or 4 bytes"};
  }
  field.width = width.get<int>();
  // A 4-byte field at 252 ends at 256 and fits; at 253 it would end at 257 and is refused.
  if (field.end() > kAddressEnd) {
    throw Bad{where + ": " + std::to_string(field.width) + " bytes from " +
              std::to_string(field.address) + " run past address 255"};
  }
  if (const auto it = object.find("signed"); it != object.end()) {
    if (!it->is_boolean()) throw Bad{where + ": signed must be true or false"};
    field.is_signed = it->get<bool>();
  }
  if (const auto it = object.find("scale"); it != object.end()) {
    // Written as "not above 0" so that a NaN would fail as well. raw_from_text divides by the
    // scale, so a zero must not get through.
    if (!it->is_number() || !(it->get<double>() > 0) || !std::isfinite(it->get<double>())) {
      throw Bad{where + ": scale must be a number above 0"};
    }
    field.scale = it->get<double>();
  }
  field.unit = text_member(object, "unit", where, false);
  field.description = text_member(object, "description", where, false);

  const std::string access = text_member(object, "access", where, true);
  if (access != "read-only" && access != "writable") {
    throw Bad{where + ": access must be \"read-only\" or \"writable\", not \"" + access + "\""};
  }
  field.writable = access == "writable";

  // The pairs keep the order of the file, since the ordered JSON type does. Two names may share a
  // number: value_text then shows the first, while raw_from_text accepts either.
  if (const auto it = object.find("values"); it != object.end()) {
    if (!it->is_object()) throw Bad{where + ": values must map names to raw numbers"};
    for (const auto& [name, raw] : it->items()) {
      std::string what = where;
      what += ": value \"" + name + "\"";
      if (name.empty()) throw Bad{where + ": a value's name may not be empty"};
      // Unlike an address, a raw number must be a JSON number here; a hex string is refused.
      if (!raw.is_number_integer()) throw Bad{what + " must be a whole raw number"};
      const std::int64_t number = integer_of(raw);
      // The limits follow the field's sign: a signed byte holds -128 to 127, so 255 is refused
      // there but fits an unsigned one.
      if (number < field.min_raw() || number > field.max_raw()) {
        throw Bad{what + " is " + given_text(raw, number) + ", which the field cannot hold"};
      }
      field.values.emplace_back(name, number);
    }
  }

  const std::string role = text_member(object, "role", where, false);
  // Without a role the field keeps kNone, and the two checks on roles below pass it by.
  if (!role.empty()) {
    const auto* found = std::find_if(std::begin(kRoles), std::end(kRoles),
                                     [&](const auto& entry) { return role == entry.first; });
    if (found == std::end(kRoles)) {
      throw Bad{where + ": role must be id, rate, torque, goal or present, not \"" + role + "\""};
    }
    field.role = found->second;
  }
  // The tools write these fields: an ID is one byte, and neither is any use
  // if it cannot be written.
  if ((field.role == FieldRole::kId || field.role == FieldRole::kRate) && !field.writable) {
    throw Bad{where + ": a field with the role " + role + " must be writable"};
  }
  if (field.role == FieldRole::kId && (field.width != 1 || field.is_signed)) {
    throw Bad{where + ": the id field must be one unsigned byte"};
  }
  return field;
}

// Checks each field by itself first, then the rules between fields: unique names, at most one
// field per role, and no shared addresses. It stops at the first problem, so a message names one
// fault at a time.
ServoProfile profile_of(const json& top) {
  if (!top.is_object()) throw Bad{"a profile is a JSON object with \"profile\" and \"fields\""};
  refuse_unknown(top, {"profile", "protocol", "description", "fields"}, "the profile");
  ServoProfile profile;
  profile.name = text_member(top, "profile", "the profile", true);
  profile.protocol = text_member(top, "protocol", "the profile", false);
  // An empty protocol is allowed and means the profile is not tied to one.
  if (!profile.protocol.empty() && protocols::find(profile.protocol) == nullptr) {
    throw Bad{"protocol must be " + protocols::names(" or ", "\"") + ", not \"" + profile.protocol +
              "\""};
  }
  const json& fields = member(top, "fields", "the profile");
  if (!fields.is_array() || fields.empty()) throw Bad{"\"fields\" must list at least one field"};
  for (std::size_t i = 0; i < fields.size(); ++i) profile.fields.push_back(field_of(fields[i], i));

  std::set<std::string> names;
  std::set<FieldRole> roles;
  for (const ProfileField& field : profile.fields) {
    // insert reports false in second when the entry was there already, which is how a duplicate
    // shows. Unique names and roles let field and field_with return their first match.
    if (!names.insert(field.name).second) throw Bad{"two fields are named \"" + field.name + "\""};
    if (field.role != FieldRole::kNone && !roles.insert(field.role).second) {
      throw Bad{std::string("two fields have the role ") + role_name(field.role)};
    }
  }
  // Sorting by address is what makes the overlap check below complete: if two fields overlap, some
  // pair of neighbours does too. The stable sort keeps fields at the same address in file order,
  // so the message names them in that order.
  std::stable_sort(
      profile.fields.begin(), profile.fields.end(),
      [](const ProfileField& a, const ProfileField& b) { return a.address < b.address; });
  for (std::size_t i = 1; i < profile.fields.size(); ++i) {
    const ProfileField& before = profile.fields[i - 1];
    const ProfileField& field = profile.fields[i];
    // A 2-byte field at 30 ends at 32, so a next field at 31 overlaps it and one at 32 does not.
    if (field.address < before.end()) {
      throw Bad{"fields \"" + before.name + "\" and \"" + field.name + "\" overlap at address " +
                std::to_string(field.address)};
    }
  }
  return profile;
}

// The decimals that show one step of the scale: 1 for 0.1, 0 for 1 or 5.
int decimals_of(double scale) {
  // Tries more digits until the scale becomes a whole number: 0.25 gives 0.25, 2.5 and then 25, so
  // the answer is 2. The tolerance absorbs the rounding of decimal fractions in a double, and a
  // scale such as 1/3 ends at the limit of 6.
  for (int digits = 0; digits < 6; ++digits) {
    const double steps = scale * std::pow(10.0, digits);
    if (std::fabs(steps - std::round(steps)) < 1e-9 * std::max(1.0, steps)) return digits;
  }
  return 6;
}

std::string number_text(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // No "-0.0" for a value of 0.
  if (std::string_view(text).find_first_not_of("-0.") == std::string_view::npos) {
    std::snprintf(text, sizeof text, "%.*f", decimals, 0.0);
  }
  return text;
}

}  // namespace

// Two's complement range: -128 for a signed byte, -32768 for two bytes. The shift is done in 64
// bits because max_raw shifts by 32 for an unsigned 4-byte field, more than a 32-bit integer
// allows.
std::int64_t ProfileField::min_raw() const {
  return is_signed ? -(std::int64_t{1} << (8 * width - 1)) : 0;
}

std::int64_t ProfileField::max_raw() const {
  return is_signed ? (std::int64_t{1} << (8 * width - 1)) - 1
                   : (std::int64_t{1} << (8 * width)) - 1;
}

// The pointer leads into the fields vector, so it lasts only as long as the profile and its list
// stay unchanged. An unknown name gives null.
const ProfileField* ServoProfile::field(std::string_view wanted) const {
  for (const ProfileField& f : fields) {
    if (f.name == wanted) return &f;
  }
  return nullptr;
}

// Null is an ordinary result: profile_of does not demand that a profile assign any role, so a
// caller that needs one has to make sure of it.
const ProfileField* ServoProfile::field_with(FieldRole role) const {
  for (const ProfileField& f : fields) {
    if (f.role == role) return &f;
  }
  return nullptr;
}

// Matches any byte of a field, not just its first: a 2-byte field at 30 is found for 30 and 31. An
// address in a gap between fields gives null.
const ProfileField* ServoProfile::field_at(int address) const {
  for (const ProfileField& f : fields) {
    if (f.address <= address && address < f.end()) return &f;
  }
  return nullptr;
}

std::variant<ServoProfile, std::string> parse_profile(std::string_view text,
                                                      const std::string& source) {
  // The last argument turns parse exceptions off, so broken JSON comes back as a discarded value
  // and is reported as a message.
  const json top = json::parse(text.begin(), text.end(), nullptr, false);
  if (top.is_discarded()) return source + ": not valid JSON";
  try {
    return profile_of(top);
  } catch (const Bad& bad) {
    return source + ": " + bad.message;
  }
}

// Binary mode hands the bytes to the parser without newline translation. An empty file opens well
// and is then reported as not valid JSON.
std::variant<ServoProfile, std::string> load_profile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "the profile " + path + " cannot be read";
  std::ostringstream text;
  text << file.rdbuf();
  return parse_profile(text.str(), path);
}

// The span must hold at least field.width bytes, which is not checked here. For a signed field
// with its top bit set, the full span of the width is subtracted: {0x3E, 0xFE} is 65086, less
// 65536 is -450, or -45.0 at a scale of 0.1.
std::int64_t raw_of(const ProfileField& field, std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (int i = field.width; i-- > 0;) value = value << 8 | bytes[static_cast<std::size_t>(i)];
  const int bits = 8 * field.width;
  if (field.is_signed && (value >> (bits - 1)) != 0) {
    return static_cast<std::int64_t>(value) - (std::int64_t{1} << bits);
  }
  return static_cast<std::int64_t>(value);
}

// The reverse of raw_of. The conversion to unsigned wraps a negative number to two's complement,
// so -450 in two bytes gives {0x3E, 0xFE}. Higher bits are dropped without notice, so the raw
// number must already be within the field's range.
std::vector<std::uint8_t> bytes_of(const ProfileField& field, std::int64_t raw) {
  const auto value = static_cast<std::uint64_t>(raw);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(field.width));
  for (int i = 0; i < field.width; ++i)
    bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

double value_in_unit(const ProfileField& field, std::int64_t raw) {
  return static_cast<double>(raw) * field.scale;
}

// A named value wins over the unit. Otherwise the decimals follow the scale, not the value: raw
// -450 at 0.1 shows as "-45.0", with the zero kept.
std::string value_text(const ProfileField& field, std::int64_t raw) {
  for (const auto& [name, number] : field.values) {
    if (number == raw) return name + " (" + std::to_string(raw) + ")";
  }
  std::string text = number_text(value_in_unit(field, raw), decimals_of(field.scale));
  if (!field.unit.empty()) text += " " + field.unit;
  return text;
}

// Names are tried first and must match exactly. A number is then divided by the scale and must
// land on a whole step within range: at 0.1, "-45" gives -450, while "45.05" gives 450.5 and is
// refused.
std::variant<std::int64_t, std::string> raw_from_text(const ProfileField& field,
                                                      std::string_view text) {
  for (const auto& [name, number] : field.values) {
    if (name == text) return number;
  }
  std::string names;
  for (const auto& [name, number] : field.values) names += (names.empty() ? "" : ", ") + name;
  const std::string in_unit = field.unit.empty() ? "" : " in " + field.unit;
  const std::string expected = "a number" + in_unit + (names.empty() ? "" : " or one of " + names);

  const std::string given(text);
  const auto value = parse_value(text);
  if (!value) return field.name + " wants " + expected + ", not \"" + given + "\"";
  const double steps = *value / field.scale;
  const std::string range = field.name + " holds " + value_text(field, field.min_raw()) + " to " +
                            value_text(field, field.max_raw()) + ", not " + given;
  // Far past any field's range, and past what a raw number is exact in.
  if (std::fabs(steps) > 1e15) return range;
  const double whole = std::round(steps);
  // Division seldom comes out exact: 0.3 / 0.1 is slightly under 3 in a double. The tolerance
  // accepts that, and it grows with the number of steps as the rounding error does.
  if (std::fabs(steps - whole) > 1e-6 * std::max(1.0, std::fabs(steps))) {
    return field.name + " moves in steps of " + number_text(field.scale, decimals_of(field.scale)) +
           (field.unit.empty() ? "" : " " + field.unit) + ": " + given +
           " is no whole number of them";
  }
  // The limit of 1e15 above has to come before this cast, since converting a double too large for
  // the integer type is undefined.
  const auto raw = static_cast<std::int64_t>(whole);
  if (raw < field.min_raw() || raw > field.max_raw()) return range;
  return raw;
}

// For kNone, which has no entry in kRoles, the result is an empty string and not null, so it can
// go straight into a message.
const char* role_name(FieldRole role) {
  for (const auto& [name, value] : kRoles) {
    if (value == role) return name;
  }
  return "";
}

}  // namespace bus_tool
