// Numbers as the bus tool reads and writes them: decimal or 0x-prefixed hex
// on the command line, hex in its output.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bus_tool {

// "42" or "0x2A" up to max; nullopt for anything else (no sign, no blanks, no
// "_" between digits, no 0b or 0o). Leading zeros are decimal: "010" is 10,
// never octal.
std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t max);

// A value as a user gives it in a field's unit: "-45.5", "90", "0x2A"; an
// optional minus, then decimal digits with an optional fraction after a point,
// or 0x and hex digits. nullopt for anything else: no exponent, no "+", no
// blanks, no "inf" or "nan".
std::optional<double> parse_value(std::string_view text);

// "1,3,7-9": numbers and inclusive ranges up to max, in the order given,
// each number once; nullopt for a malformed or reversed part.
std::optional<std::vector<std::uint32_t>> parse_number_list(std::string_view text,
                                                            std::uint32_t max);

// 0x2A with at least `digits` hex digits: hex(42, 2) is "0x2A".
std::string hex(std::uint32_t value, int digits);

// "34 12"
std::string hex_bytes(std::span<const std::uint8_t> bytes);

}  // namespace bus_tool
