// RS_WriteWordData: a block write of a 16-bit value.
#include <cstdint>

#include "kovent.h"

// Servo memory holds words low byte first, whatever the host's byte order.
extern "C" bool KOVENT_CALL RS_WriteWordData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                             std::uint16_t value, std::int32_t budget_ms,
                                             std::uint16_t* status) {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                 static_cast<std::uint8_t>(value >> 8)};
  return RS_WriteBlockData(port, id, address, bytes, 2, budget_ms, status);
}
