// The transaction every rate and cost part measures: word reads of servo 1 at
// 0x2A, whose responder answers with the ID and the address as the word.
#pragma once

#include <cstdint>

#include "protocols.h"

namespace bench {

inline constexpr std::uint8_t kId = 1;
inline constexpr std::uint8_t kAddress = 0x2A;
inline constexpr std::int32_t kBudgetMs = 100;

// Makes count word reads on the open port; answers how many came back whole,
// with a clean status and the expected word.
long word_reads(const Protocol& p, ComPort* port, long count);

}  // namespace bench
