// servo_bench: what the libraries add to a transaction on top of the line's
// own time, measured over pseudo-terminals and printed as one table.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "measures.h"
#include "report.h"

namespace {

// Rounds and sizes: long enough that the medians settle on a busy machine,
// short enough that the whole run takes well under a minute.
constexpr int kCostRounds = 31;
constexpr long kCostBatch = 1000;
struct WaitPlan {
  int budget_ms;
  int receives;
};
constexpr WaitPlan kWaits[] = {{5, 100}, {20, 40}, {100, 12}};
constexpr int kScaleRounds = 7;
constexpr double kScaleSeconds = 0.3;
constexpr int kLineRounds = 5;
constexpr double kLineBatchSeconds = 0.25;
constexpr int kLoopRounds = 5;
constexpr double kLoopRoundSeconds = 0.4;
constexpr int kClientRounds = 21;
constexpr double kClientBatchSeconds = 0.06;
constexpr long kHeapTransactions = 2000;
constexpr int kHeapSilentReceives = 20;

// The measurements by name, so that a developer can run one or a few.
constexpr const char* kSections[] = {"cost", "peers", "wait", "scale",  "heap",
                                     "line", "tap",   "loop", "clients"};

#ifdef SERVO_BENCH_TAP
constexpr const char* kTapProgram = SERVO_BENCH_TAP;
#else
constexpr const char* kTapProgram = nullptr;
#endif

bool wanted(int argc, char** argv, const char* section) {
  if (argc == 1) return true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], section) == 0) return true;
  }
  return false;
}

bool known(const char* arg) {
  for (const char* s : kSections) {
    if (std::strcmp(arg, s) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (known(argv[i])) continue;
    const bool help = std::strcmp(argv[i], "--help") == 0;
    std::fprintf(help ? stdout : stderr,
                 "usage: %s [cost] [peers] [wait] [scale] [heap] [line] [tap] [loop] [clients]\n"
                 "Measures the RS and B3M libraries over pseudo-terminals and prints a table;\n"
                 "without arguments, every measurement. peers: the cost beside pyserial and\n"
                 "the Python package (run by " SERVO_BENCH_PYTHON
                 "). line: word reads on a\n"
                 "virtual bus that times its line, against the line's limit. tap: the word\n"
                 "read through servo-tap against the same without it. loop: the six-servo\n"
                 "control loop through each kind of adapter, against what it allows.\n"
                 "clients: the word read beside three minimal C clients on each kind of line.\n",
                 argv[0]);
    return help ? 0 : 2;
  }
  using namespace bench;
  const Machine machine = this_machine();
  std::fprintf(stderr, "measuring, a few minutes...\n");
  Report report;
  // A peer that dies must not take the benchmark with it.
  std::signal(SIGPIPE, SIG_IGN);
  const bool with_peers = wanted(argc, argv, "peers");
  if (wanted(argc, argv, "cost") || with_peers) {
    for (const Protocol* p : all_protocols())
      report.costs.push_back(measure_cost(*p, kCostRounds, kCostBatch, with_peers));
  }
  if (wanted(argc, argv, "wait")) {
    for (const Protocol* p : all_protocols()) {
      for (const WaitPlan& w : kWaits)
        report.waits.push_back(measure_wait(*p, w.budget_ms, w.receives));
    }
  }
  // How one library scales over lines says what it would of any: the first
  // protocol is measured.
  if (wanted(argc, argv, "scale"))
    report.scale = measure_scale(*all_protocols().front(), kScaleRounds, kScaleSeconds);
  if (wanted(argc, argv, "heap")) {
    report.heap = measure_heap(kHeapTransactions, kHeapSilentReceives);
    report.heap_measured = true;
  }
  if (wanted(argc, argv, "line"))
    report.line_rates = measure_line_rate(kLineRounds, kLineBatchSeconds);
  if (wanted(argc, argv, "tap")) {
    for (const Protocol* p : all_protocols())
      report.taps.push_back(measure_tap(*p, kCostRounds, kCostBatch, kTapProgram));
  }
  if (wanted(argc, argv, "loop"))
    report.control_loops = measure_control_loop(kLoopRounds, kLoopRoundSeconds);
  if (wanted(argc, argv, "clients"))
    report.clients = measure_clients(kClientRounds, kClientBatchSeconds);
  return print_report(machine, report) ? 0 : 1;
}
