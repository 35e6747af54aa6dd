// One transaction with servo 1 answering as its fault makes it, and what the
// library reports for it. Each protocol's cases are its own rows: what a
// fault turns into depends on the protocol's framing.
#pragma once

#include <cstdint>
#include <ostream>

#include "answer.h"
#include "bus_test.h"

enum class Operation { kReadWord, kWriteWord, kPing };

// Its fields in the order a row reads, not packed.
struct FaultCase {  // NOLINT(clang-analyzer-optin.performance.Padding)
  servo_sim::Protocol protocol;
  const char* name;
  Operation operation;
  std::int32_t budget_ms;
  // How servo 1 answers.
  servo_sim::Fault fault;
  bool ok;
  std::uint16_t status;
  // Fails only once the budget is spent: the whole reply never came in time.
  bool waits_out_budget;
};

inline void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplyFault : public BusTest, public ::testing::WithParamInterface<FaultCase> {};
