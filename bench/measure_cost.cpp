// Cost per transaction: the library's word read and the floor loops take
// turns on lines of the same kind, so that whatever else the machine does
// falls on all alike.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clocks.h"
#include "lines.h"
#include "measures.h"
#include "peer_process.h"
#include "stats.h"
#include "word_reads.h"

namespace bench {

namespace {

struct Batch {
  double cpu_us = 0;
  double wall_us = 0;
  long failures = 0;
};

// Failures are the count asked for minus the right replies that run returns. The wall clock is
// read inside the CPU clock's span, so the wall figure leaves out the CPU clock's own reads.
Batch timed(long count, const std::function<long(long)>& run) {
  Batch b;
  const double cpu = thread_cpu_us();
  const double wall = wall_us();
  b.failures = count - run(count);
  b.wall_us = wall_us() - wall;
  b.cpu_us = thread_cpu_us() - cpu;
  return b;
}

struct Peer {
  std::string name;
  const char* script;
  std::vector<std::string> extra_args;
};

std::vector<Peer> peers_of(const Protocol& protocol) {
  return {
      {"pyserial (Python)", "pyserial_word_read.py", {}},
      {std::string(protocol.calls->library) + " from Python",
       "package_word_read.py",
       {SERVO_BENCH_PACKAGE, protocol.library_path}},
  };
}

}  // namespace

CostResult measure_cost(const Protocol& protocol, int rounds, long batch, bool with_peers) {
  CostResult result;
  result.protocol = &protocol;
  result.rounds = rounds;
  result.batch = batch;
  LibraryLine ours(protocol, FarEnd::kAnswers);
  FloorLine floor(protocol, 0);
  FloorLine deadline_floor(protocol, kBudgetMs);
  // A failure count of -1 marks a line that did not open; the rates and ratios stay 0 and no peer
  // is listed.
  if (!ours.ok() || !floor.ok() || !deadline_floor.ok()) {
    result.failures = -1;
    return result;
  }
  using Run = std::function<long(long)>;
  // The order fixes the indices used below: 0 the library, 1 the floor, 2 the floor with a
  // deadline.
  const Run runs[] = {
      [&](long n) { return word_reads(protocol, ours.port(), n); },
      [&](long n) { return floor.transactions(n); },
      [&](long n) { return deadline_floor.transactions(n); },
  };
  constexpr int kRuns = sizeof runs / sizeof runs[0];

  // Warm caches, page tables and the scheduler's view of every thread.
  for (const Run& run : runs) timed(batch / 4, run);

  // The peers warm up as they start.
  std::vector<std::unique_ptr<PeerProcess>> peers;
  // Indexed like peers and result.peers, which grow together below.
  std::vector<std::vector<double>> peer_cpu, peer_wall, peer_ratio, ours_over_peer;
  if (with_peers) {
    for (const Peer& p : peers_of(protocol)) {
      peers.push_back(std::make_unique<PeerProcess>(protocol, p.script, batch, p.extra_args));
      result.peers.push_back({p.name, "", {}, 0, 0, 0});
    }
    peer_cpu.resize(peers.size());
    peer_wall.resize(peers.size());
    peer_ratio.resize(peers.size());
    ours_over_peer.resize(peers.size());
  }

  std::vector<double> cpu[kRuns], rate[kRuns], cpu_ratio, wall_ratio, deadline_ratio,
      deadline_floor_ratio;
  for (int r = 0; r < rounds; ++r) {
    Batch b[kRuns];
    // Rotate which goes first, so that none always follows another.
    for (int i = 0; i < kRuns; ++i) {
      // With three runs, round 1 goes 1, 2, 0; results are stored by k, so the order run does not
      // matter later.
      const int k = (i + r) % kRuns;
      b[k] = timed(batch, runs[k]);
    }
    const auto n = static_cast<double>(batch);
    for (int k = 0; k < kRuns; ++k) {
      result.failures += b[k].failures;
      cpu[k].push_back(b[k].cpu_us / n);
      rate[k].push_back(n / b[k].wall_us * 1e6);
    }
    // Each peer's round follows, the order turning as above.
    for (std::size_t i = 0; i < peers.size(); ++i) {
      // Without peers the loop body never runs, so this never divides by zero.
      const std::size_t k = (i + static_cast<std::size_t>(r)) % peers.size();
      PeerRound round;
      // A round that fails adds no sample, so a peer's vectors may be shorter than the round
      // count.
      if (!peers[k]->round(&round)) continue;
      result.peers[k].failures += round.failures;
      peer_cpu[k].push_back(round.cpu_us);
      peer_wall[k].push_back(round.wall_us);
      // The peer's CPU is per transaction, the floor's per batch, hence the factor n: 30 us
      // against 5000 us for 1000 transactions gives 6.
      peer_ratio[k].push_back(round.cpu_us * n / b[1].cpu_us);
      ours_over_peer[k].push_back(b[0].cpu_us / n / round.cpu_us);
    }
    // Ratios are taken within a round and their median later, which can differ from the ratio of
    // medians: 10/5, 30/10 and 12/8 give 2, not 12/8 = 1.5.
    cpu_ratio.push_back(b[0].cpu_us / b[1].cpu_us);
    wall_ratio.push_back(b[0].wall_us / b[1].wall_us);
    deadline_ratio.push_back(b[0].cpu_us / b[2].cpu_us);
    deadline_floor_ratio.push_back(b[2].cpu_us / b[1].cpu_us);
  }
  result.ours = {median(rate[0]), median(cpu[0])};
  result.floor = {median(rate[1]), median(cpu[1])};
  result.deadline_floor = {median(rate[2]), median(cpu[2])};
  result.cpu_ratio = median(cpu_ratio);
  result.wall_ratio = median(wall_ratio);
  result.cpu_ratio_to_deadline_floor = median(deadline_ratio);
  result.deadline_floor_cpu_ratio = median(deadline_floor_ratio);
  for (std::size_t k = 0; k < peers.size(); ++k) {
    PeerCost& p = result.peers[k];
    // A peer no longer ready is skipped even if earlier rounds gave samples; the empty check keeps
    // median from running on no data.
    if (!peers[k]->ready() || peer_cpu[k].empty()) {
      p.skipped = peers[k]->problem().empty() ? "no round answered" : peers[k]->problem();
      continue;
    }
    // Wall time is in microseconds per transaction, so a median of 50 becomes 20000 per second.
    p.cost = {1e6 / median(peer_wall[k]), median(peer_cpu[k])};
    p.cpu_ratio = median(peer_ratio[k]);
    p.ours_ratio = median(ours_over_peer[k]);
  }
  return result;
}

}  // namespace bench
