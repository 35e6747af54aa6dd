#include "status_text.h"

// The status bits are the same in both libraries' headers, under one guard;
// this one serves the tools of both.
#include "kovent.h"
#include "numbers.h"

namespace bus_tool {

namespace {

struct Flag {
  std::uint16_t bit;
  std::string_view name;
};

constexpr Flag kFlags[] = {
    {NullHandle, "NullHandle"},       {BroadcastRead, "BroadcastRead"},
    {IdMismatch, "IdMismatch"},       {LengthError, "LengthError"},
    {HeaderError, "HeaderError"},     {PortError, "PortError"},
    {ChecksumError, "ChecksumError"}, {Timeout, "Timeout"},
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
  if ((status & DeviceStatusMask) != 0) {
    if (!parts.empty()) parts += ", ";
    parts += "servo status " + hex(status & DeviceStatusMask, 2);
  }
  const std::string word = hex(status, 4);
  return parts.empty() ? word : word + " (" + parts + ")";
}

void add_status(Json& json, std::uint16_t status) {
  Json names = Json::array();
  for (std::string_view name : flag_names(status)) names.push_back(name);
  json["status"] = status;
  json["flags"] = std::move(names);
  json["servo_status"] = status & DeviceStatusMask;
}

}  // namespace bus_tool
