// The table the benchmark prints, each figure beside its goal.
#pragma once

#include <vector>

#include "measures.h"

namespace bench {

struct Machine {
  char date[16] = {};     // YYYY-MM-DD
  int cores = 0;          // that this process may run on
  char kernel[200] = {};  // system, release and machine, as uname() gives them
};
Machine this_machine();

struct Report {
  std::vector<CostResult> costs;
  std::vector<WaitResult> waits;
  ScaleResult scale;
  HeapResult heap;
  bool heap_measured = false;
  std::vector<LineRateResult> line_rates;
  std::vector<TapResult> taps;
  std::vector<ControlLoopResult> control_loops;
  std::vector<ClientsResult> clients;
};

// Prints the table. Returns false when a measurement could not run or calls
// that should have worked failed; a missed goal is reported, not failed.
bool print_report(const Machine& machine, const Report& report);

}  // namespace bench
