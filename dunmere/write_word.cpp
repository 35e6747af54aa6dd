// Writes a 16-bit word of servo memory, low byte first as the servo keeps it.
#include <cstdint>

#include "dunmere.h"

extern "C" bool DUNMERE_CALL B3M_WriteWordData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                               std::uint16_t value, std::int32_t budget_ms,
                                               std::uint16_t* status) {
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value & 0xFF),
                                static_cast<std::uint8_t>(value >> 8)};
  return B3M_WriteBlockData(port, id, address, bytes, sizeof bytes, budget_ms, status);
}
