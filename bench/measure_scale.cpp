// Scale: k threads, each on a port of its own with a responder of its own,
// run word reads for a fixed time; then several threads share one port and
// each checks that the replies it gets are its own. The floor loop with a
// deadline, shared by as many threads around one plain mutex, shows what
// sharing a line costs by itself.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "clocks.h"
#include "lines.h"
#include "measures.h"
#include "stats.h"

namespace bench {

namespace {

constexpr std::int32_t kBudgetMs = 100;

// One thread's count, on a cache line of its own so that counting does not
// make the threads contend.
struct alignas(64) Tally {
  long right = 0;
  long wrong = 0;
  long failed = 0;
};

// One transaction of thread `i`, counted into its tally.
using Transaction = std::function<void(std::size_t i, Tally& tally)>;

// Runs `threads` threads doing transactions for `seconds`; returns all
// threads' transactions per second.
double run(std::size_t threads, const Transaction& transaction, double seconds,
           std::vector<Tally>& tallies) {
  tallies.assign(threads, Tally{});
  std::atomic<bool> stop{false};
  std::latch start(static_cast<std::ptrdiff_t>(threads + 1));
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    workers.emplace_back([&, i] {
      Tally& t = tallies[i];
      start.arrive_and_wait();
      while (!stop.load(std::memory_order_relaxed)) transaction(i, t);
    });
  }
  start.arrive_and_wait();
  const double begun = wall_us();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& w : workers) w.join();
  const double elapsed = wall_us() - begun;
  long done = 0;
  for (const Tally& t : tallies) done += t.right + t.wrong + t.failed;
  return static_cast<double>(done) / elapsed * 1e6;
}

// A word read of `id` at `address` on `port`, checked against the
// responder's answer, which carries both.
void word_read(const Protocol& p, ComPort* port, std::uint8_t id, std::uint8_t address, Tally& t) {
  std::uint8_t word[2] = {};
  std::uint16_t status = 0;
  if (!p.calls->read_word(port, id, address, word, kBudgetMs, &status))
    ++t.failed;
  else if (word[0] != id || word[1] != address)
    ++t.wrong;
  else
    ++t.right;
}

}  // namespace

ScaleResult measure_scale(const Protocol& protocol, int rounds, double seconds) {
  ScaleResult result;
  result.protocol = &protocol;
  result.rounds = rounds;
  result.seconds = seconds;
  result.ports = {1, 2, 4, 8};
  result.shared_threads = 4;

  std::vector<std::unique_ptr<LibraryLine>> lines;
  lines.reserve(static_cast<std::size_t>(result.ports.back()));
  for (int i = 0; i < result.ports.back(); ++i)
    lines.push_back(std::make_unique<LibraryLine>(protocol, FarEnd::kAnswers));
  LibraryLine shared(protocol, FarEnd::kAnswers);
  FloorLine floor(protocol, kBudgetMs);
  for (const auto& line : lines) {
    if (!line->ok()) return result;
  }
  if (!shared.ok() || !floor.ok()) return result;

  const Transaction own_port = [&](std::size_t i, Tally& t) {
    word_read(protocol, lines[i]->port(), 1, 0x2A, t);
  };
  // Each thread its own servo and address, so that a reply that reached the
  // wrong caller shows.
  const Transaction shared_port = [&](std::size_t i, Tally& t) {
    word_read(protocol, shared.port(), static_cast<std::uint8_t>(i + 1),
              static_cast<std::uint8_t>(0x10 + i), t);
  };
  std::mutex floor_lock;
  const Transaction floor_shared = [&](std::size_t, Tally& t) {
    const std::lock_guard<std::mutex> hold(floor_lock);
    ++(floor.transactions(1) == 1 ? t.right : t.failed);
  };

  std::vector<std::vector<double>> rates(result.ports.size());
  std::vector<double> shared_rates, shared_ratios, floor_ratios;
  std::vector<Tally> tallies;
  const auto threads = static_cast<std::size_t>(result.shared_threads);
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < result.ports.size(); ++k)
      rates[k].push_back(
          run(static_cast<std::size_t>(result.ports[k]), own_port, seconds, tallies));
    // Sharing against one thread on the same line, just before: paired, so
    // that the machine's load falls on both alike.
    const double alone = run(1, shared_port, seconds, tallies);
    const double together = run(threads, shared_port, seconds, tallies);
    for (const Tally& t : tallies) {
      result.shared_wrong += t.wrong;
      result.shared_failed += t.failed;
    }
    shared_rates.push_back(together);
    shared_ratios.push_back(together / alone);
    const double floor_alone = run(1, floor_shared, seconds, tallies);
    floor_ratios.push_back(run(threads, floor_shared, seconds, tallies) / floor_alone);
  }
  for (const auto& r : rates) result.total_rates.push_back(median(r));
  result.shared_rate = median(shared_rates);
  result.shared_ratio = median(shared_ratios);
  result.floor_shared_ratio = median(floor_ratios);
  return result;
}

}  // namespace bench
