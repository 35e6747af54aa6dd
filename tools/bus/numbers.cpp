/*
 * Turns text from the command line into numbers, and numbers into hex text. The parsers take the
 * whole text or give nullopt, so a stray character is never skipped. parse_number_list hands each
 * end of a range to parse_number, so ranges accept hex and obey the same maximum.
 */
#include "numbers.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace bus_tool {

namespace {

std::optional<unsigned> digit_value(char c, unsigned base) {
  unsigned value = 0;
  if (c >= '0' && c <= '9') {
    value = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    value = static_cast<unsigned>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    value = static_cast<unsigned>(c - 'A' + 10);
  } else {
    return std::nullopt;
  }
  // Turns away the letters in a decimal number: 'a' is 10, not below base 10.
  if (value >= base) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t max) {
  unsigned base = 10;
  // A bare "0x" is too short to count as hex, stays decimal and fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    const auto digit = digit_value(c, base);
    if (!digit) return std::nullopt;
    value = value * base + *digit;
    // Tested after each digit, so `value` is at most a 32-bit maximum before the next step, and
    // that times 16 plus 15 still fits 64 bits; a long text cannot wrap round.
    if (value > max) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::optional<double> parse_value(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  double value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (char c : text.substr(2)) {
      const auto digit = digit_value(c, 16);
      if (!digit) return std::nullopt;
      value = value * 16 + *digit;
    }
  } else {
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    // Both ".5" and "5." are refused: a point needs digits on each side.
    if (whole.empty() || (point != std::string_view::npos && fraction.empty())) return std::nullopt;
    const auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    if (!std::all_of(whole.begin(), whole.end(), decimal) ||
        !std::all_of(fraction.begin(), fraction.end(), decimal)) {
      return std::nullopt;
    }
    // Only digits and one point are left, which strtod reads as written in
    // the C locale the tool runs in.
    const std::string digits(text);
    value = std::strtod(digits.c_str(), nullptr);
  }
  return negative ? -value : value;
}

std::optional<std::vector<std::uint32_t>> parse_number_list(std::string_view text,
                                                            std::uint32_t max) {
  std::vector<std::uint32_t> numbers;
  const auto add = [&](std::uint32_t n) {
    if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
  };
  for (;;) {
    const auto comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const auto dash = part.find('-');
    const auto first = parse_number(part.substr(0, dash), max);
    if (!first) return std::nullopt;
    if (dash == std::string_view::npos) {
      add(*first);
    } else {
      const auto last = parse_number(part.substr(dash + 1), max);
      if (!last || *last < *first) return std::nullopt;
      // The counter is 64 bits wide because a 32-bit one would wrap to 0 after 4294967295 and
      // never end the loop.
      for (std::uint64_t n = *first; n <= *last; ++n) add(static_cast<std::uint32_t>(n));
    }
    if (comma == std::string_view::npos) return numbers;
    // "1," leaves an empty part for the next round, which parse_number refuses.
    text.remove_prefix(comma + 1);
  }
}

// `digits` is a minimum: hex(0x1234, 2) keeps all four digits, and hex(5, 2) is padded to "0x05".
std::string hex(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0 || static_cast<int>(text.size()) < digits);
  return "0x" + text;
}

std::string hex_bytes(std::span<const std::uint8_t> bytes) {
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += hex(b, 2).substr(2);
  }
  return text;
}

}  // namespace bus_tool
