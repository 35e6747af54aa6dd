// Bytes as text for check lines: "11 22 33".
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace wine_test {

// Writes each byte as two upper-case digits, with a space before all but the first, so byte[4]
// exactly fits " FF" and its terminator.
inline std::string hex_text(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += byte;
  }
  return text.empty() ? "(none)" : text;
}

}  // namespace wine_test
