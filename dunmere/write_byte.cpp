// Writes one byte of servo memory: a block write of one byte.
#include <cstdint>

#include "dunmere.h"

extern "C" bool DUNMERE_CALL B3M_WriteByteData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                               std::uint8_t value, std::int32_t budget_ms,
                                               std::uint16_t* status) {
  return B3M_WriteBlockData(port, id, address, &value, 1, budget_ms, status);
}
