// Eight threads share one port for a long mixed run, each driving its own
// servo and checking every reply against the memory only it writes: the
// port's locks keep each request and its reply together, whatever the others
// do meanwhile.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host_library.h"
#include "servo_sim/bus.h"

namespace {

constexpr int kThreads = 8;
// SERVO_STRESS_ROUNDS lowers it for a quick run by hand.
constexpr int kRounds = 10000;
// Far beyond any healthy reply, so that a loaded machine does not mark one
// late; a reply that does not come at all still ends the call.
constexpr std::int32_t kBudgetMs = 2000;
constexpr std::size_t kMemory = 256;
// Lengths stay short so that the run is about interleaving, not bulk.
constexpr int kLongestBlock = 16;

int rounds() {
  const char* env = std::getenv("SERVO_STRESS_ROUNDS");
  return env != nullptr ? std::atoi(env) : kRounds;
}

using Memory = std::array<std::uint8_t, kMemory>;

Memory initial_memory(std::uint8_t id) {
  Memory m{};
  for (std::size_t i = 0; i < kMemory; ++i)
    m[i] = static_cast<std::uint8_t>(std::size_t{id} * 31 + i * 7 + 1);
  return m;
}

// One thread's run against servo `id`, with its own model of that servo's
// memory; the first mismatch is described in `failure`.
class Driver {
 public:
  Driver(const HostLibrary& lib, ComPort* port, std::uint8_t id)
      : lib_(lib), port_(port), id_(id), model_(initial_memory(id)), random_(id) {}

  void run(int rounds) {
    for (int i = 0; i < rounds && failure.empty(); ++i) one_transaction(i);
  }

  std::string failure;
  const Memory& model() const { return model_; }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // Where `length` bytes lie inside memory, and inside what one write may
  // reach.
  std::uint8_t address_for(int length) {
    return static_cast<std::uint8_t>(pick(0, lib_.write_end - length));
  }

  std::pair<std::uint8_t, int> block() {
    const int length = pick(1, kLongestBlock);
    return {address_for(length), length};
  }

  // The first failure is kept; later checks of the same call add nothing.
  void expect(bool ok, std::uint16_t status, const char* what, int round) {
    if (!failure.empty() || (ok && status == 0)) return;
    failure = std::string(what) + " of servo " + std::to_string(id_) + " in round " +
              std::to_string(round) + ": ok " + std::to_string(ok) + ", status " +
              std::to_string(status);
  }

  void expect_data(const std::uint8_t* got, std::uint8_t address, int length, const char* what,
                   int round) {
    for (int i = 0; i < length && failure.empty(); ++i) {
      if (got[i] != model_[address + i]) {
        failure = std::string(what) + " of servo " + std::to_string(id_) + " in round " +
                  std::to_string(round) + ": wrong byte at " + std::to_string(address + i);
        return;
      }
    }
  }

  void one_transaction(int round) {
    std::uint16_t status = 0xFFFF;
    std::uint8_t got[kLongestBlock] = {};
    switch (pick(0, 6)) {
      case 0: {
        const auto [address, length] = block();
        const bool ok = lib_.read_block(port_, id_, address, got, length, kBudgetMs, &status);
        expect(ok, status, "block read", round);
        expect_data(got, address, length, "block read", round);
        break;
      }
      case 1: {
        const std::uint8_t address = address_for(2);
        const bool ok = lib_.read_word(port_, id_, address, got, kBudgetMs, &status);
        expect(ok, status, "word read", round);
        expect_data(got, address, 2, "word read", round);
        break;
      }
      case 2: {
        const std::uint8_t address = address_for(1);
        const bool ok = lib_.read_byte(port_, id_, address, got, kBudgetMs, &status);
        expect(ok, status, "byte read", round);
        expect_data(got, address, 1, "byte read", round);
        break;
      }
      case 3: {
        const auto [address, length] = block();
        std::uint8_t data[kLongestBlock];
        for (int i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(pick(0, 255));
        const bool ok = lib_.write_block(port_, id_, address, data, length, kBudgetMs, &status);
        expect(ok, status, "block write", round);
        std::copy_n(data, length, model_.begin() + address);
        break;
      }
      case 4: {
        const std::uint8_t address = address_for(2);
        const auto value = static_cast<std::uint16_t>(pick(0, 0xFFFF));
        const bool ok = lib_.write_word(port_, id_, address, value, kBudgetMs, &status);
        expect(ok, status, "word write", round);
        model_[address] = static_cast<std::uint8_t>(value & 0xFF);
        model_[address + 1] = static_cast<std::uint8_t>(value >> 8);
        break;
      }
      case 5: {
        const std::uint8_t address = address_for(1);
        const auto value = static_cast<std::uint8_t>(pick(0, 255));
        const bool ok = lib_.write_byte(port_, id_, address, value, kBudgetMs, &status);
        expect(ok, status, "byte write", round);
        model_[address] = value;
        break;
      }
      default: {
        const bool ok = lib_.ping(port_, id_, kBudgetMs, &status);
        expect(ok, status, "ping", round);
        break;
      }
    }
  }

  const HostLibrary& lib_;
  ComPort* port_;
  std::uint8_t id_;
  Memory model_;
  std::mt19937 random_;
};

class SharedPortStress : public ::testing::TestWithParam<HostLibrary> {};

TEST_P(SharedPortStress, EveryThreadGetsItsOwnServosRepliesAndData) {
  const HostLibrary& lib = GetParam();
  servo_sim::Bus bus(lib.protocol);
  for (std::uint8_t id = 1; id <= kThreads; ++id) {
    bus.add_servo(id);
    const Memory m = initial_memory(id);
    bus.set_memory(id, 0, std::span(m.data(), m.size()));
  }
  bus.start();
  ComPort* port = lib.open(bus.device_path().c_str(), 115200);
  ASSERT_NE(port, nullptr);

  const int each = rounds();
  std::vector<Driver> drivers;
  drivers.reserve(kThreads);
  for (std::uint8_t id = 1; id <= kThreads; ++id) drivers.emplace_back(lib, port, id);
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  threads.reserve(drivers.size());
  for (Driver& d : drivers) threads.emplace_back([&d, each] { d.run(each); });
  for (std::thread& t : threads) t.join();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(lib.close(port));

  for (std::uint8_t id = 1; id <= kThreads; ++id) {
    const Driver& d = drivers[id - 1];
    EXPECT_EQ(d.failure, "");
    if (!d.failure.empty()) continue;
    // Each transaction was one packet to this servo and no other, and every
    // write landed where this thread put it.
    EXPECT_EQ(bus.packets_received(id), static_cast<std::uint64_t>(each)) << int{id};
    const std::vector<std::uint8_t> memory = bus.memory(id, 0, kMemory);
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), d.model().begin())) << int{id};
  }
  bus.stop();
  const int total = kThreads * each;
  std::printf("%s: %d transactions from %d threads on one port in %.1f s (%.0f a second)\n",
              lib.name, total, kThreads, seconds, total / seconds);
  RecordProperty("transactions_per_second", static_cast<int>(total / seconds));
}

INSTANTIATE_TEST_SUITE_P(Libraries, SharedPortStress, ::testing::ValuesIn(kHostLibraries),
                         HostLibraryName());

}  // namespace
