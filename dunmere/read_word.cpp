// Reads a 16-bit word of servo memory: a block read of two bytes.
#include <cstdint>

#include "dunmere.h"

extern "C" bool DUNMERE_CALL B3M_ReadWordData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                              std::uint8_t* destination, std::int32_t budget_ms,
                                              std::uint16_t* status) {
  return B3M_ReadBlockData(port, id, address, destination, 2, budget_ms, status);
}
