/*
 * Spells out a 16-bit status word for text output and for JSON. Both forms take the flag names
 * from one walk over a table, while the low byte, the servo's own status, is masked out and
 * reported separately.
 */
#include "status_text.h"

#include "numbers.h"
#include "status_bits.h"

namespace bus_tool {

namespace {

struct Flag {
  std::uint16_t bit;
  std::string_view name;
};

// Table order is output order, so the entries run from 0x8000 down to 0x0100.
constexpr Flag kFlags[] = {
    {kNullHandle, "NullHandle"},       {kBroadcastRead, "BroadcastRead"},
    {kIdMismatch, "IdMismatch"},       {kLengthError, "LengthError"},
    {kHeaderError, "HeaderError"},     {kPortError, "PortError"},
    {kChecksumError, "ChecksumError"}, {kTimeout, "Timeout"},
};

}  // namespace

std::vector<std::string_view> flag_names(std::uint16_t status) {
  std::vector<std::string_view> names;
  for (const Flag& flag : kFlags) {
    if ((status & flag.bit) != 0) names.push_back(flag.name);
  }
  return names;
}

std::string status_text(std::uint16_t status) {
  std::string parts;
  for (std::string_view name : flag_names(status)) {
    if (!parts.empty()) parts += ", ";
    parts += name;
  }
  // A low byte without flags still gets its brackets: 0x0004 becomes "0x0004 (servo status 0x04)".
  if ((status & kDeviceStatusMask) != 0) {
    if (!parts.empty()) parts += ", ";
    parts += "servo status " + hex(status & kDeviceStatusMask, 2);
  }
  const std::string word = hex(status, 4);
  return parts.empty() ? word : word + " (" + parts + ")";
}

void add_status(Json& json, std::uint16_t status) {
  Json names = Json::array();
  // With no flag set this stays an empty array, so the member is present either way.
  for (std::string_view name : flag_names(status)) names.push_back(name);
  json["status"] = status;
  json["flags"] = std::move(names);
  json["servo_status"] = status & kDeviceStatusMask;
}

}  // namespace bus_tool
