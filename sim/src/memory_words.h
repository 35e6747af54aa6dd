// Words in a servo's memory, little-endian as both protocols send them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace servo_sim {

inline std::uint32_t get_le(const std::array<std::uint8_t, 256>& memory, std::size_t address,
                            std::size_t width) {
  std::uint32_t value = 0;
  // Goes from the highest byte down: bytes 0x34, 0x12 give 0x12, then 0x1234. The index is not
  // checked, so address + width must stay within 256.
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | memory[address + i];
  return value;
}

inline void put_le(std::array<std::uint8_t, 256>& memory, std::size_t address, std::size_t width,
                   std::uint32_t value) {
  // Bits beyond the width are dropped: 0x12345 at width 2 stores 0x45, 0x23.
  for (std::size_t i = 0; i < width; ++i) memory[address + i] = (value >> (8 * i)) & 0xFF;
}

inline std::int16_t get_signed_word(const std::array<std::uint8_t, 256>& memory,
                                    std::size_t address) {
  // The cast brings the sign back: 0xFFFF reads as -1.
  return static_cast<std::int16_t>(get_le(memory, address, 2));
}

inline void put_signed_word(std::array<std::uint8_t, 256>& memory, std::size_t address,
                            std::int16_t value) {
  put_le(memory, address, 2, static_cast<std::uint16_t>(value));
}

}  // namespace servo_sim
