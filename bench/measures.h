// The measurements the benchmark makes, each with its raw figures; the
// report judges them against their goals.
#pragma once

#include <string>
#include <vector>

#include "protocols.h"

namespace bench {

// 1. Cost per transaction, the library's word read beside the floor loop's.
struct PerTransaction {
  double per_second = 0;
  double cpu_us = 0;  // of the calling thread
};
// Beside them, what a user would pick instead (peer_process.h), in the same
// rounds: the same word read from Python with pyserial, and through this
// project's Python package over the library.
struct PeerCost {
  std::string name;       // as the table shows it
  std::string skipped;    // why it was not measured; empty when it was
  PerTransaction cost;    // medians over the rounds
  double cpu_ratio = 0;   // over the floor loop's: median of the rounds' paired ratios
  double ours_ratio = 0;  // the library's over this one's, likewise
  long failures = 0;
};
struct CostResult {
  const Protocol* protocol = nullptr;
  int rounds = 0;
  long batch = 0;
  // Medians over the rounds: the library, the floor loop, and the floor loop
  // with a deadline, which shows what keeping one costs by itself.
  PerTransaction ours;
  PerTransaction floor;
  PerTransaction deadline_floor;
  // Ours over the floor's, and over the floor with a deadline: medians of the
  // rounds' paired ratios.
  double cpu_ratio = 0;
  double wall_ratio = 0;
  double cpu_ratio_to_deadline_floor = 0;
  double deadline_floor_cpu_ratio = 0;  // the floor with a deadline over the floor
  long failures = 0;                    // calls without their whole, right reply, both sides
  std::vector<PeerCost> peers;
};
CostResult measure_cost(const Protocol& protocol, int rounds, long batch, bool with_peers);

// 2 and 3. Receives on a silent line.
struct WaitResult {
  const Protocol* protocol = nullptr;
  int budget_ms = 0;
  int receives = 0;
  double cpu_share = 0;  // CPU of the waiting thread over the wall time waited
  // Wall time of a receive minus its budget, in milliseconds.
  double earliest_ms = 0;
  double median_ms = 0;
  double worst_ms = 0;
  long without_timeout = 0;  // receives that did not fail with Timeout
};
WaitResult measure_wait(const Protocol& protocol, int budget_ms, int receives);

// 4. Threads on ports of their own, and threads sharing one port.
struct ScaleResult {
  const Protocol* protocol = nullptr;
  int rounds = 0;
  double seconds = 0;               // per run
  std::vector<int> ports;           // thread and port counts measured
  std::vector<double> total_rates;  // transactions per second, median over rounds
  int shared_threads = 0;
  double shared_rate = 0;   // all threads on one port, median over rounds
  double shared_ratio = 0;  // over one thread on that port: median of paired rounds
  long shared_wrong = 0;    // replies that reached another caller
  long shared_failed = 0;   // calls that failed
  // The same ratio for the floor loop with a deadline, its threads taking
  // turns through a plain mutex: what sharing a line costs by itself.
  double floor_shared_ratio = 0;
};
ScaleResult measure_scale(const Protocol& protocol, int rounds, double seconds);

// 5. Heap allocations after open.
struct HeapResult {
  unsigned long by_open = 0;  // shows that the counter sees the library
  unsigned long after_open = 0;
  long calls = 0;   // word reads and silent receives counted over
  long failed = 0;  // word reads that failed (the silent receives all fail)
};
HeapResult measure_heap(long transactions, int silent_receives);

// 6. Word reads on a virtual bus that gives every byte its time at the rate,
// against the line's own limit.
struct LineRateResult {
  const Protocol* protocol = nullptr;
  int baud = 0;
  int rounds = 0;
  double turnaround_us = 0;
  // Request and reply bytes at ten bits each, and the servo's turnaround.
  double limit_per_second = 0;
  // Transactions per second, medians over the rounds.
  double ours = 0;
  double floor = 0;
  // Ours over the floor loop's: median of the rounds' paired ratios.
  double ours_over_floor = 0;
  PeerCost pyserial;  // only its rate is filled in
  long failures = 0;  // calls without their whole, right reply, both sides
};
std::vector<LineRateResult> measure_line_rate(int rounds, double seconds_per_batch);

// 8. The six-servo control loop through each kind of adapter: cycles of six
// word reads and one synchronised write.
struct ControlLoopResult {
  const Protocol* protocol = nullptr;
  const char* model = "";
  int baud = 0;
  int rounds = 0;
  // The fastest the adapter's rules allow, for a host that takes no time.
  double ceiling_per_second = 0;
  // Cycles per second and CPU per cycle of the calling thread, medians.
  PerTransaction ours;
  // Per cycle: times the calling thread slept and was woken, and runs of
  // bytes the bus wrote towards it.
  double wakeups = 0;
  double handovers = 0;
  PeerCost pyserial;  // its rate and CPU per cycle (the Python process's)
  long failures = 0;  // cycles without every reply right, or a failed write
};
std::vector<ControlLoopResult> measure_control_loop(int rounds, double seconds_per_round);

// 7. Through servo-tap: the word read through the tap and straight, on
// responders of the same kind, in interleaved rounds.
struct TapResult {
  const Protocol* protocol = nullptr;
  std::string skipped;  // why it was not measured; empty when it was
  int rounds = 0;
  long batch = 0;
  PerTransaction direct;  // medians; CPU of the calling thread
  PerTransaction tapped;  // likewise, through the tap
  double tap_cpu_us = 0;  // the tap process's CPU per transaction, median
  // The same with the tap forwarding only (--quiet): what decoding and
  // printing the trace add.
  PerTransaction quiet;
  double quiet_tap_cpu_us = 0;
  double line_us = 0;  // the transaction's bytes on the line at 1,000,000 baud
  long failures = 0;
};
// `tap_program`: servo-tap's path, or null where it was not built.
TapResult measure_tap(const Protocol& protocol, int rounds, long batch, const char* tap_program);

// 9. Beside the minimal clients: the library's word read and three minimal C
// clients of the same bytes (client_line.h), in rotated rounds, each on a line
// of its own of one kind.
struct ClientRow {
  PerTransaction cost;          // medians; CPU of the calling thread
  double wakeups = 0;           // times it slept and was woken per transaction, median
  double cpu_over_floordl = 0;  // median of the rounds' paired ratios
  double rate_over_best = 0;    // over the fastest minimal client's, likewise (the lowest
                                // of the medians over each)
};
struct ClientsResult {
  const Protocol* protocol = nullptr;
  const char* line = "";   // the kind of line, as the table shows it
  bool rate_goal = false;  // on the virtual bus: byte-paced or through an adapter
  int rounds = 0;
  double seconds = 0;    // a batch's planned length
  long batch = 0;        // transactions per batch, the same for every client
  ClientRow clients[4];  // ours, min, minflush, floordl (client_line.h)
  long failures = 0;     // calls without their whole reply, all clients; -1: a line did not open
};
std::vector<ClientsResult> measure_clients(int rounds, double seconds_per_batch);

}  // namespace bench
