// RS_WriteByteData: a block write of one byte.
#include <cstdint>

#include "kovent.h"

// Passes its own copy of the value as a one-byte source, which stays alive until RS_WriteBlockData
// returns.
extern "C" bool KOVENT_CALL RS_WriteByteData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                             std::uint8_t value, std::int32_t budget_ms,
                                             std::uint16_t* status) {
  return RS_WriteBlockData(port, id, address, &value, 1, budget_ms, status);
}
