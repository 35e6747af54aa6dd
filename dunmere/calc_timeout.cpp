// Estimates how long a number of bytes takes on the line.
#include <cstdint>
#include <limits>

#include "com_port.h"
#include "dunmere.h"

namespace {

// Ten bits a byte (start, eight data, stop), times 1000 for milliseconds.
constexpr std::uint64_t kBitMillisPerByte = 10000;

}  // namespace

extern "C" std::uint32_t DUNMERE_CALL B3M_CalcTimeout(ComPort* port, std::uint32_t count) {
  // A refused rate change leaves whatever was asked for in the record, 0 or
  // negative included: there is no line time to give, and no divisor.
  if (port == nullptr || port->baud_rate <= 0) return 0;
  // In 64 bits, because count * 10000 passes 32 bits at 429497 bytes and the
  // wrapped product would give a far too short time.
  const std::uint64_t ms = count * kBitMillisPerByte / static_cast<std::uint64_t>(port->baud_rate);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(ms < kMax ? ms : kMax);
}
