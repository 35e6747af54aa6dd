// Every transaction and the raw send of a protocol, and the calls it has past
// them (transaction_fuzz.h); the build names the protocol's table
// (rs_fuzz_table.h, b3m_fuzz_table.h) as FUZZ_TABLE.
#include <cstddef>
#include <cstdint>

#include FUZZ_TABLE
#include "transaction_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  return fuzz::transaction::fuzz_transaction<fuzz::tables::Fuzzed>(input, size);
}
