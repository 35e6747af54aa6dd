// The libraries' 16-bit status word spelled out for people and for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report.h"

namespace bus_tool {

// The names of the flag bits set, highest bit first: {"IdMismatch", "Timeout"}.
// The servo's own status byte is not among them.
std::vector<std::string_view> flag_names(std::uint16_t status);

// "0x2104 (IdMismatch, Timeout, servo status 0x04)"; "0x0000" when clean.
std::string status_text(std::uint16_t status);

// "status" (the word), "flags" (flag_names) and "servo_status" (the low byte).
void add_status(Json& json, std::uint16_t status);

}  // namespace bus_tool
