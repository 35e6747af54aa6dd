// The bus a library's program drives, from that library's table of its
// servos and checks (rs_bus.cpp against rs_bus.args, b3m_bus.cpp against
// b3m_bus.args).
#pragma once

#include <cstdint>

#include "dll_calls.h"

namespace wine_test {

struct BusHost {
  std::uint8_t servo;   // a servo on the bus that behaves
  std::uint8_t silent;  // a servo on the bus that never answers
  // Transactions, raw packets and every kind of reply fault the bus plays.
  void (*check)(const DllCalls& calls, const char* device);
};

extern const BusHost kBusHost;

}  // namespace wine_test
