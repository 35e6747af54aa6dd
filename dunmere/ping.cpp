// Asks whether a servo answers: a one-byte read of address 0, whose result
// and status bits are the ping's.
#include <cstdint>

#include "dunmere.h"

extern "C" bool DUNMERE_CALL B3M_Ping(ComPort* port, std::uint8_t id, std::int32_t budget_ms,
                                      std::uint16_t* status) {
  std::uint8_t scratch = 0;
  return B3M_ReadBlockData(port, id, 0, &scratch, 1, budget_ms, status);
}
