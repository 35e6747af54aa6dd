// A protocol's receive fed any byte stream, cut into chunks at any virtual
// times, into a buffer of any size with any budget (rx_packet_fuzz.h); the
// build names the protocol's table (rs_fuzz_table.h, b3m_fuzz_table.h) as
// FUZZ_TABLE.
#include <cstddef>
#include <cstdint>

#include FUZZ_TABLE
#include "rx_packet_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_rx_packet<fuzz::tables::Fuzzed>(data, size);
}
