/*
 * Prints the benchmark's results as numbered text tables and judges them against fixed goals.
 * print_report() makes one Tally and passes it through the sections in turn; a section prints its
 * heading, then its rows, and records in the tally what it judged. A section without data prints
 * nothing, apart from the heap's, which a flag switches on. Rows with failed calls appear without
 * figures and mark the run as incomplete, while a missed goal is only counted.
 */
#include "report.h"

#include <sched.h>
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

namespace bench {

namespace {

// What the libraries are held to.
constexpr double kCpuRatioGoal = 1.2;
// A fraction, printed as a percentage. This goal, the CPU ratio above and the two below are
// written out again as plain text in the headings of sections 1 to 4, so a new value needs a new
// heading; the later goals are printed from their constants.
constexpr double kWaitCpuShareGoal = 0.01;
constexpr double kMedianLateGoalMs = 1.0;
constexpr double kScaleGoal = 0.75;
constexpr double kLineRateGoal = 0.95;
// The tap's CPU per transaction, as a share of that transaction's own time on
// a line at 1,000,000 baud.
constexpr double kTapShareGoal = 0.25;
// The control loop against what its adapter allows.
constexpr double kLoopCeilingGoal = 0.95;
// Beside the minimal clients: CPU against the one that keeps a deadline, and
// on the virtual bus the rate against the fastest of them.
constexpr double kClientCpuGoal = 1.05;
constexpr double kClientRateGoal = 0.98;

const char* verdict(bool met) {
  return met ? "met" : "MISSED";
}

// Two separate outcomes: ran turns false when something could not be measured properly, missed
// counts the goals that were judged and not reached. Only ran decides what print_report() returns.
struct Tally {
  bool ran = true;
  int missed = 0;
  void goal(bool met) { missed += met ? 0 : 1; }
};

// What a user would pick instead, against the same floor.
void print_peers(const CostResult& c) {
  for (const PeerCost& p : c.peers) {
    const std::string name = "  " + p.name;
    // None of the three outcomes touches the tally: a peer is there for comparison, so its absence
    // or failure does not spoil the run.
    if (!p.skipped.empty()) {
      std::printf("   %-22s not measured: %s\n", name.c_str(), p.skipped.c_str());
    } else if (p.failures != 0) {
      std::printf("   %-22s %ld calls failed or got a wrong reply\n", name.c_str(), p.failures);
    } else {
      std::printf("   %-22s %7.0f %10.2f %10.2f x %15s   ours / this: %.2f x\n", name.c_str(),
                  p.cost.per_second, p.cost.cpu_us, p.cpu_ratio, "", p.ours_ratio);
    }
  }
}

void print_costs(const std::vector<CostResult>& costs, Tally& tally) {
  if (costs.empty()) return;
  std::printf(
      "1. Cost per transaction, against a responder that answers at once\n"
      "   (medians of %d interleaved rounds of %ld. The floor loop moves the same bytes:\n"
      "   flush the input, write the request, one read that VMIN ends at the last reply\n"
      "   byte. The floor with a deadline waits in poll() first, as any receive that must\n"
      "   end in time has to; ours over it is what the library itself adds.",
      costs[0].rounds, costs[0].batch);
  // The heading is built from the first row alone, its rounds and batch included, so the rows are
  // expected to share them. The parenthesis opened above stays open until after this optional
  // part.
  if (!costs[0].peers.empty()) {
    std::printf(
        " Below them,\n"
        "   what a user might pick instead, on the same responder: the same word read in\n"
        "   Python with pyserial, and the library through this project's Python package;\n"
        "   CPU of the Python process, in the same rounds.");
  }
  std::printf(")\n\n");
  std::printf("   %-22s %7s %10s %12s %13s   %s\n", "call", "tx/s", "CPU us/tx", "CPU / floor",
              "wall / floor", "goal: CPU <= 1.2 x floor");
  for (const CostResult& c : costs) {
    // Figures from a batch with failed calls would mislead, so the row gives only the count, and
    // its floors and peers are left out too.
    if (c.failures != 0) {
      tally.ran = false;
      std::printf("   %-22s %ld calls failed or got a wrong reply\n", c.protocol->word_read,
                  c.failures);
      continue;
    }
    // Only the CPU ratio to the plain floor is judged: 1.15 is met, 1.25 is missed. The wall ratio
    // and the floor with a deadline are shown for information.
    const bool met = c.cpu_ratio <= kCpuRatioGoal;
    tally.goal(met);
    std::printf("   %-22s %7.0f %10.2f %10.2f x %11.2f x   %s\n", c.protocol->word_read,
                c.ours.per_second, c.ours.cpu_us, c.cpu_ratio, c.wall_ratio, verdict(met));
    std::printf("   %-22s %7.0f %10.2f\n", "  floor loop", c.floor.per_second, c.floor.cpu_us);
    std::printf("   %-22s %7.0f %10.2f %10.2f x %15s   ours / this: %.2f x\n",
                "  floor with deadline", c.deadline_floor.per_second, c.deadline_floor.cpu_us,
                c.deadline_floor_cpu_ratio, "", c.cpu_ratio_to_deadline_floor);
    print_peers(c);
  }
  std::printf("\n");
}

void print_waits(const std::vector<WaitResult>& waits, Tally& tally) {
  if (waits.empty()) return;
  std::printf(
      "2. CPU while waiting: receives on a silent line, CPU time of the waiting thread\n"
      "   as a share of the wall time waited (goal: under 1 %%)\n"
      "3. Deadlines: wall time of each of those receives minus its budget, in ms\n"
      "   (goal: never before the budget, median within 1 ms after it)\n\n");
  std::printf("   %-14s %6s %8s %10s %9s %8s %8s   %-6s %s\n", "receive", "budget", "receives",
              "CPU share", "earliest", "median", "worst", "CPU", "deadline");
  for (const WaitResult& w : waits) {
    // A receive that ended in some other way says nothing about waiting, so neither goal is judged
    // for this row.
    if (w.without_timeout != 0) {
      tally.ran = false;
      std::printf("   %-14s %3d ms: %ld receives did not end with Timeout\n", w.protocol->receive,
                  w.budget_ms, w.without_timeout);
      continue;
    }
    const bool cpu_met = w.cpu_share < kWaitCpuShareGoal;
    // Lateness is measured from the budget, so a negative value means a receive gave up early.
    // With a budget of 10 ms, an end after 9.9 ms is -0.1 and misses even if the median is fine;
    // the worst case is printed but not judged.
    const bool deadline_met = w.earliest_ms >= 0 && w.median_ms <= kMedianLateGoalMs;
    tally.goal(cpu_met);
    tally.goal(deadline_met);
    std::printf("   %-14s %3d ms %8d %8.3f %% %+9.3f %+8.3f %+8.3f   %-6s %s\n",
                w.protocol->receive, w.budget_ms, w.receives, w.cpu_share * 100, w.earliest_ms,
                w.median_ms, w.worst_ms, verdict(cpu_met), verdict(deadline_met));
  }
  std::printf("\n");
}

void print_scale(const ScaleResult& s, int cores, Tally& tally) {
  if (s.protocol == nullptr) return;
  // Fewer or more rates than port counts means the run is incomplete. The check has to precede the
  // loop below, which indexes both lists with one counter.
  if (s.total_rates.size() != s.ports.size()) {
    tally.ran = false;
    std::printf("4. Scale: the ports could not be opened\n\n");
    return;
  }
  // Each port keeps two sides busy, its calling thread and its responder, so the goal stops at
  // half the cores: 8 cores cover 4 ports, 7 cover 3, and a single core covers none.
  const int half = cores / 2;
  std::printf(
      "4. Scale: %s, one thread per port, each port with a responder of its own\n"
      "   (medians of %d rounds of %.1f s runs; %d cores, so the goal covers up to %d ports:\n"
      "   total >= 0.75 x ports x one port's rate)\n\n",
      s.protocol->word_read, s.rounds, s.seconds, cores, half);
  std::printf("   %5s %12s %19s   %s\n", "ports", "total tx/s", "/ (ports x 1 port)", "goal");
  const double one = s.total_rates[0];
  for (std::size_t i = 0; i < s.ports.size(); ++i) {
    const int k = s.ports[i];
    // The first entry is the yardstick and has to be the one-port run. If one port makes 10000
    // tx/s and four make 32000, the share is 32000 / 40000 = 0.80, which meets 0.75.
    const double share = s.total_rates[i] / (k * one);
    if (k <= half) {
      const bool met = share >= kScaleGoal;
      tally.goal(met);
      std::printf("   %5d %12.0f %19.2f   %s\n", k, s.total_rates[i], share, verdict(met));
    } else {
      std::printf("   %5d %12.0f %19.2f   (beyond half the cores: no goal)\n", k, s.total_rates[i],
                  share);
    }
  }
  const bool own_replies = s.shared_wrong == 0 && s.shared_failed == 0;
  const bool rate_met = s.shared_ratio >= 1.0;
  // A wrong or failed reply on the shared port is a broken run, not a missed goal, so it clears
  // ran. The rate is still judged: several threads on one port must be at least as fast as one.
  if (!own_replies) tally.ran = false;
  tally.goal(rate_met);
  std::printf(
      "\n   %d threads sharing one port: %.0f tx/s = %.2f x one thread's on it  %s\n"
      "   replies that reached another caller: %ld, failed calls: %ld  %s\n"
      "   (the floor loop with a deadline, %d threads around one mutex: %.2f x one thread's)\n\n",
      s.shared_threads, s.shared_rate, s.shared_ratio, verdict(rate_met), s.shared_wrong,
      s.shared_failed, verdict(own_replies), s.shared_threads, s.floor_shared_ratio);
}

void print_heap(const HeapResult& h, Tally& tally) {
  // Opening a port is expected to allocate, so a count of zero there means the counter was not
  // working, and a zero after open would prove nothing. Ruling out zero calls also protects the
  // division below.
  if (h.calls <= 0 || h.failed != 0 || h.by_open == 0) {
    tally.ran = false;
    std::printf(
        "5. Heap: not measured (ports not open, calls failed, or the counter saw nothing)\n");
    return;
  }
  // The goal is exactly zero, judged on the count and not on the printed average: one allocation
  // in 100000 calls shows as 0.0000 and still misses. That is why the raw count is printed beside
  // it.
  const bool met = h.after_open == 0;
  tally.goal(met);
  std::printf(
      "5. Heap: %.4f allocations per call after open (%lu in %ld word reads and silent\n"
      "   receives of both libraries; opening a port made %lu)  %s\n\n",
      static_cast<double>(h.after_open) / static_cast<double>(h.calls), h.after_open, h.calls,
      h.by_open, verdict(met));
}

void print_taps(const std::vector<TapResult>& taps, Tally& tally) {
  if (taps.empty()) return;
  std::printf(
      "7. Through servo-tap: the word read through the tap and straight, each against a\n"
      "   responder that answers at once (medians of %d interleaved rounds of %ld; the tap\n"
      "   decodes every packet and prints its trace to a pipe; with --quiet it only\n"
      "   forwards). The tap's CPU per transaction beside the transaction's own bytes\n"
      "   on a line at 1,000,000 baud\n"
      "   (goal: at most %.2f of that line time)\n\n",
      taps[0].rounds, taps[0].batch, kTapShareGoal);
  std::printf("   %-24s %7s %14s %13s %10s %12s   %s\n", "call", "tx/s", "host CPU us/tx",
              "tap CPU us/tx", "line time", "tap / line", "goal");
  for (const TapResult& t : taps) {
    // A tap that was skipped leaves the tally alone; failed calls, below, do not.
    if (!t.skipped.empty()) {
      std::printf("   %-24s not measured: %s\n", t.protocol->word_read, t.skipped.c_str());
      continue;
    }
    if (t.failures != 0) {
      tally.ran = false;
      std::printf("   %-24s %ld calls failed or got a wrong reply\n", t.protocol->word_read,
                  t.failures);
      continue;
    }
    // The tap's CPU time over the time the same bytes take on the line: 30 us against 150 us is
    // 0.20, within the goal of 0.25. Only the tracing tap is judged, not the quiet one.
    const double share = t.tap_cpu_us / t.line_us;
    const bool met = share <= kTapShareGoal;
    tally.goal(met);
    std::printf("   %-24s %7.0f %14.2f\n", t.protocol->word_read, t.direct.per_second,
                t.direct.cpu_us);
    std::printf("   %-24s %7.0f %14.2f %13.2f %7.0f us %10.2f x   %s\n", "  through servo-tap",
                t.tapped.per_second, t.tapped.cpu_us, t.tap_cpu_us, t.line_us, share, verdict(met));
    std::printf("   %-24s %7.0f %14.2f %13.2f %10s %10.2f x\n", "  servo-tap --quiet",
                t.quiet.per_second, t.quiet.cpu_us, t.quiet_tap_cpu_us, "",
                t.quiet_tap_cpu_us / t.line_us);
  }
  std::printf("\n");
}

}  // namespace

Machine this_machine() {
  Machine m;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(m.date, sizeof m.date, "%Y-%m-%d", &local);
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the cores this process may run on, not those installed: bound to 4 of 16, it reports 4.
  // print_scale() derives its goal's range from this, so the fallback of 1 leaves every port count
  // there without a goal.
  m.cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
  utsname u{};
  if (uname(&u) == 0)
    std::snprintf(m.kernel, sizeof m.kernel, "%s %s %s", u.sysname, u.release, u.machine);
  return m;
}

void print_line_rates(const std::vector<LineRateResult>& rows, Tally& tally) {
  if (rows.empty()) return;
  std::printf(
      "6. Line rate: word reads on a virtual bus that times its line as a real one does\n"
      "   (every byte ten bits at the rate, the reply %.0f us after the request's last\n"
      "   byte), medians of %d interleaved rounds. The line's limit: request and reply\n"
      "   bytes and the turnaround. The floor loop polls, then reads; pyserial runs after\n"
      "   the C rounds, on the same bus.\n\n",
      rows.front().turnaround_us, rows.front().rounds);
  std::printf(
      "   call                 baud   limit tx/s  floor tx/s   ours tx/s  ours/floor  "
      "ours/limit  pyserial  /limit   goal: ours >= %.2f x floor\n",
      kLineRateGoal);
  for (const LineRateResult& r : rows) {
    if (r.failures != 0) {
      tally.ran = false;
      std::printf("   %-17s %8d   %ld calls failed or got a wrong reply\n", r.protocol->word_read,
                  r.baud, r.failures);
      continue;
    }
    // Judged against the floor loop on the same bus, not against the line's theoretical limit,
    // which even the floor may not reach: 960 tx/s beside a floor of 1000 is 0.96 and meets the
    // goal.
    const bool met = r.ours_over_floor >= kLineRateGoal;
    tally.goal(met);
    // Both pyserial columns are prepared as one string, so that a single printf serves rows with
    // and without a peer.
    char peer[32];
    if (!r.pyserial.skipped.empty() || r.pyserial.failures != 0) {
      std::snprintf(peer, sizeof peer, "%18s", "not measured");
    } else {
      std::snprintf(peer, sizeof peer, "%8.0f  %6.2f", r.pyserial.cost.per_second,
                    r.pyserial.cost.per_second / r.limit_per_second);
    }
    std::printf("   %-17s %8d %12.0f %11.0f %11.0f %9.2f x %10.2f  %s   %s\n",
                r.protocol->word_read, r.baud, r.limit_per_second, r.floor, r.ours,
                r.ours_over_floor, r.ours / r.limit_per_second, peer, verdict(met));
  }
  // One reason is enough for the whole table, so the loop stops at the first row that has one.
  for (const LineRateResult& r : rows) {
    if (!r.pyserial.skipped.empty()) {
      std::printf("   pyserial not measured: %s\n", r.pyserial.skipped.c_str());
      break;
    }
  }
  std::printf("\n");
}

void print_control_loops(const std::vector<ControlLoopResult>& rows, Tally& tally) {
  if (rows.empty()) return;
  std::printf(
      "8. The control loop through each kind of adapter: per cycle a word read of each of\n"
      "   six servos and one synchronised write of their goals, on a virtual bus that\n"
      "   times its line (the reply 100 us after the request) and hands the host its bytes\n"
      "   as the adapter would: byte-paced (each byte as its stop bit ends), a UART's FIFO\n"
      "   (8 bytes, or 4 quiet character times), a USB adapter (a packet at its latency\n"
      "   timer). The ceiling: what the adapter's rules allow a host that takes no time.\n"
      "   Medians of %d rounds; CPU of the calling thread per cycle; wake-ups: times it\n"
      "   slept and was woken, beside the runs of bytes that reached it. pyserial runs the\n"
      "   same loop after the library, on the same bus (CPU of the Python process).\n"
      "   Goals: ours >= %.2f x the ceiling, and no more CPU per cycle than pyserial.\n\n",
      rows.front().rounds, kLoopCeilingGoal);
  std::printf("   %-4s %-11s %8s %8s %8s %7s %9s %12s %9s %9s   %s\n", "", "adapter", "baud",
              "ceiling", "ours/s", "/ceil", "CPU us", "wakes/runs", "pyserial", "CPU us", "goals");
  for (const ControlLoopResult& r : rows) {
    if (r.failures != 0) {
      tally.ran = false;
      std::printf("   %-4s %-11s %8d   %ld cycles failed or got a wrong reply\n",
                  r.protocol->name(), r.model, r.baud, r.failures);
      continue;
    }
    // Share of what the adapter allows: 480 cycles per second under a ceiling of 500 is 0.96.
    const double share = r.ours.per_second / r.ceiling_per_second;
    const bool rate_met = share >= kLoopCeilingGoal;
    tally.goal(rate_met);
    char peer[48];
    bool cpu_met = true;
    // The CPU goal compares with pyserial, so it enters the tally only when pyserial gave usable
    // figures. Both forms of the string are 19 characters wide, which keeps the goal columns in
    // line.
    if (!r.pyserial.skipped.empty() || r.pyserial.failures != 0) {
      std::snprintf(peer, sizeof peer, "%19s", "not measured");
    } else {
      cpu_met = r.ours.cpu_us <= r.pyserial.cost.cpu_us;
      tally.goal(cpu_met);
      std::snprintf(peer, sizeof peer, "%9.1f %9.0f", r.pyserial.cost.per_second,
                    r.pyserial.cost.cpu_us);
    }
    std::printf("   %-4s %-11s %8d %8.1f %8.1f %7.2f %9.0f %5.1f/%-5.1f %s   %s %s\n",
                r.protocol->name(), r.model, r.baud, r.ceiling_per_second, r.ours.per_second, share,
                r.ours.cpu_us, r.wakeups, r.handovers, peer, verdict(rate_met), verdict(cpu_met));
  }
  for (const ControlLoopResult& r : rows) {
    if (!r.pyserial.skipped.empty()) {
      std::printf("   pyserial not measured: %s\n", r.pyserial.skipped.c_str());
      break;
    }
  }
  std::printf("\n");
}

void print_clients(const std::vector<ClientsResult>& rows, Tally& tally) {
  if (rows.empty()) return;
  std::printf(
      "9. Beside the minimal clients: the library's word read and three minimal C clients\n"
      "   of the same bytes, each on a line of its own of the kind named, in %d rotated\n"
      "   rounds of about %.2f s. min writes and reads once (VMIN ends the read); minflush\n"
      "   flushes the input first; floordl flushes, writes, then waits in poll() with a\n"
      "   deadline and reads, as the library must. On a pseudo-terminal the far end\n"
      "   answers at once, 100 us after the request, or after the line time at 1,000,000\n"
      "   baud and the 100 us, each reply whole; the virtual bus times its line (the reply\n"
      "   100 us after the request) and hands the bytes over byte-paced, through a UART's\n"
      "   FIFO (8 bytes, or 4 quiet character times) or a USB adapter's 1 ms timer.\n"
      "   CPU of the calling thread per transaction, and the times it slept and was woken\n"
      "   (wakes); the ratios are medians of the rounds' paired ratios; rate/best is the\n"
      "   lowest of those over each minimal client.\n"
      "   Goals: ours <= %.2f x floordl's CPU on every line, and on the virtual bus\n"
      "   ours >= %.2f x the fastest minimal client's rate.\n\n",
      rows.front().rounds, rows.front().seconds, kClientCpuGoal, kClientRateGoal);
  std::printf("   %-18s %-18s %7s %10s %6s %12s %10s   %s\n", "line", "client", "tx/s", "CPU us/tx",
              "wakes", "CPU/floordl", "rate/best", "goals: CPU, rate");
  // Must keep the order of the result's clients after the first, which is the library itself;
  // hence the k + 1 below.
  constexpr const char* kMinimal[] = {"min", "minflush", "floordl"};
  for (const ClientsResult& r : rows) {
    if (r.failures != 0) {
      tally.ran = false;
      // A negative count is a marker, not a number of calls: the line never opened.
      if (r.failures < 0) {
        std::printf("   %-18s %-18s a line could not be opened\n", r.line, r.protocol->word_read);
      } else {
        std::printf("   %-18s %-18s %ld calls failed or got a wrong reply\n", r.line,
                    r.protocol->word_read, r.failures);
      }
      continue;
    }
    const ClientRow& ours = r.clients[0];
    const bool cpu_met = ours.cpu_over_floordl <= kClientCpuGoal;
    const bool rate_met = ours.rate_over_best >= kClientRateGoal;
    tally.goal(cpu_met);
    // The CPU goal holds on every line, the rate goal only where the row asks for it. Elsewhere
    // the ratio is still printed, but neither judged nor counted.
    if (r.rate_goal) tally.goal(rate_met);
    std::printf("   %-18s %-18s %7.0f %10.2f %6.2f %10.2f x %10.2f   %s %s\n", r.line,
                r.protocol->word_read, ours.cost.per_second, ours.cost.cpu_us, ours.wakeups,
                ours.cpu_over_floordl, ours.rate_over_best, verdict(cpu_met),
                r.rate_goal ? verdict(rate_met) : "(no rate goal)");
    for (std::size_t k = 0; k < std::size(kMinimal); ++k) {
      const ClientRow& c = r.clients[k + 1];
      std::printf("   %-18s   %-16s %7.0f %10.2f %6.2f %10.2f x %10.2f\n", "", kMinimal[k],
                  c.cost.per_second, c.cost.cpu_us, c.wakeups, c.cpu_over_floordl,
                  c.rate_over_best);
    }
  }
  // The pseudo-terminal's own round trip: the barest client on the line that
  // answers at once.
  for (const ClientsResult& r : rows) {
    // The first row names the instant line, so rows for it have to come first. Names are compared
    // by content, since equal names need not share a pointer, and the positive rate guards the
    // division: 25000 tx/s gives 40.0 us.
    if (r.failures == 0 && r.clients[1].cost.per_second > 0 && !r.rate_goal &&
        std::strcmp(r.line, rows.front().line) == 0) {
      std::printf("   %s: the pseudo-terminal's round trip, min on the instant line: %.1f us\n",
                  r.protocol->name(), 1e6 / r.clients[1].cost.per_second);
    }
  }
  std::printf("\n");
}

bool print_report(const Machine& machine, const Report& report) {
  std::printf("Servo-bus libraries over pseudo-terminals: %s, %d cores, %s\n\n", machine.date,
              machine.cores, machine.kernel);
  Tally tally;
  print_costs(report.costs, tally);
  print_waits(report.waits, tally);
  print_scale(report.scale, machine.cores, tally);
  // Unlike the other sections, print_heap() takes missing data for a failed measurement, so a run
  // that left the heap out must not reach it.
  if (report.heap_measured) print_heap(report.heap, tally);
  print_line_rates(report.line_rates, tally);
  print_taps(report.taps, tally);
  print_control_loops(report.control_loops, tally);
  print_clients(report.clients, tally);
  // Checked first, because a count of missed goals means little when some were never judged.
  if (!tally.ran)
    std::printf("Some measurements did not run or calls failed: see above.\n");
  else if (tally.missed == 0)
    std::printf("Every goal met.\n");
  else
    std::printf("%d goal(s) missed.\n", tally.missed);
  // True even with goals missed: the result says that the measurements are complete, not that they
  // are good.
  return tally.ran;
}

}  // namespace bench
