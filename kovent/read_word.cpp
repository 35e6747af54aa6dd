// RS_ReadWordData: a block read of two bytes.
#include <cstdint>

#include "kovent.h"

// The bytes land in the order the servo sent them, low byte first; no byte
// order is imposed on the host.
extern "C" bool KOVENT_CALL RS_ReadWordData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                            std::uint8_t* destination, std::int32_t budget_ms,
                                            std::uint16_t* status) {
  return RS_ReadBlockData(port, id, address, destination, 2, budget_ms, status);
}
