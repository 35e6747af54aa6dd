// Scale: k threads, each on a port of its own with a responder of its own,
// run word reads for a fixed time; then several threads share one port and
// each checks that the replies it gets are its own.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <latch>
#include <memory>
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

struct Caller {
  ComPort* port;
  std::uint8_t id;
  std::uint8_t address;
};

// Runs every caller on a thread of its own for `seconds`; returns all
// callers' transactions per second.
double run(const Protocol& p, const std::vector<Caller>& callers, double seconds,
           std::vector<Tally>& tallies) {
  tallies.assign(callers.size(), Tally{});
  std::atomic<bool> stop{false};
  std::latch start(static_cast<std::ptrdiff_t>(callers.size() + 1));
  std::vector<std::thread> threads;
  threads.reserve(callers.size());
  for (std::size_t i = 0; i < callers.size(); ++i) {
    threads.emplace_back([&, i] {
      const Caller c = callers[i];
      Tally& t = tallies[i];
      start.arrive_and_wait();
      while (!stop.load(std::memory_order_relaxed)) {
        std::uint8_t word[2] = {};
        std::uint16_t status = 0;
        if (!p.read_word(c.port, c.id, c.address, word, kBudgetMs, &status))
          ++t.failed;
        else if (word[0] != c.id || word[1] != c.address)
          ++t.wrong;
        else
          ++t.right;
      }
    });
  }
  start.arrive_and_wait();
  const double begun = wall_us();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  const double elapsed = wall_us() - begun;
  long done = 0;
  for (const Tally& t : tallies) done += t.right + t.wrong + t.failed;
  return static_cast<double>(done) / elapsed * 1e6;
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
  for (const auto& line : lines) {
    if (!line->ok()) return result;
  }
  if (!shared.ok()) return result;

  std::vector<std::vector<double>> rates(result.ports.size());
  std::vector<double> shared_rates;
  std::vector<Tally> tallies;
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t k = 0; k < result.ports.size(); ++k) {
      std::vector<Caller> callers;
      callers.reserve(static_cast<std::size_t>(result.ports[k]));
      for (int i = 0; i < result.ports[k]; ++i) callers.push_back({lines[i]->port(), 1, 0x2A});
      rates[k].push_back(run(protocol, callers, seconds, tallies));
    }
    std::vector<Caller> callers;
    callers.reserve(static_cast<std::size_t>(result.shared_threads));
    for (int i = 0; i < result.shared_threads; ++i) {
      callers.push_back(
          {shared.port(), static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(0x10 + i)});
    }
    shared_rates.push_back(run(protocol, callers, seconds, tallies));
    for (const Tally& t : tallies) {
      result.shared_wrong += t.wrong;
      result.shared_failed += t.failed;
    }
  }
  for (const auto& r : rates) result.total_rates.push_back(median(r));
  result.shared_rate = median(shared_rates);
  return result;
}

}  // namespace bench
