// RS_ReadByteData: a block read of one byte.
#include <cstdint>

#include "kovent.h"

// Asks RS_ReadBlockData for a length of 1, so destination needs room for one byte and stays
// unchanged on failure.
extern "C" bool KOVENT_CALL RS_ReadByteData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                            std::uint8_t* destination, std::int32_t budget_ms,
                                            std::uint16_t* status) {
  return RS_ReadBlockData(port, id, address, destination, 1, budget_ms, status);
}
