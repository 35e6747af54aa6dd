// Several threads keep one port busy when the bus goes away under them: every
// call in flight or still to come returns, as a failure that says Timeout or
// PortError; the port stops counting as active, and closing it frees it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "host_library.h"
#include "process_resources.h"
#include "servo_sim/bus.h"

namespace {

constexpr int kThreads = 4;
constexpr std::int32_t kBudgetMs = 1000;
// Calls each thread makes once it has seen the line fail.
constexpr int kCallsAfterLoss = 5;

// What one thread saw.
struct ThreadRun {
  int successes = 0;
  int failures = 0;
  // The first failure whose status is neither Timeout nor PortError, or a
  // success after the first failure.
  std::string wrong;
};

class LostLine : public ::testing::TestWithParam<HostLibrary> {};

TEST_P(LostLine, EveryThreadsCallsEndAsFailuresAndClosingFrees) {
  const HostLibrary& lib = GetParam();
  const std::size_t descriptors = open_descriptors();
  servo_sim::Bus bus(lib.protocol);
  for (std::uint8_t id = 1; id <= kThreads; ++id) bus.add_servo(id);
  bus.start();
  ComPort* port = lib.open(bus.device_path().c_str(), 115200);
  ASSERT_NE(port, nullptr);

  std::atomic<int> working{0};
  std::vector<ThreadRun> runs(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      const auto id = static_cast<std::uint8_t>(t + 1);
      ThreadRun& run = runs[t];
      int left_after_loss = kCallsAfterLoss;
      for (int i = 0; left_after_loss > 0; ++i) {
        std::uint16_t status = 0xFFFF;
        std::uint8_t word[2];
        const bool ok = i % 2 == 0 ? lib.read_word(port, id, 0x10, word, kBudgetMs, &status)
                                   : lib.write_word(port, id, 0x10, 0x0102, kBudgetMs, &status);
        if (ok) {
          if (run.successes++ == 0) ++working;
          if (run.failures > 0 && run.wrong.empty()) run.wrong = "a success after a failure";
          continue;
        }
        ++run.failures;
        --left_after_loss;
        const std::uint16_t errors = status & ~DeviceStatusMask;
        if ((errors != Timeout && errors != PortError) && run.wrong.empty()) {
          run.wrong = "status " + std::to_string(status);
        }
      }
    });
  }
  // Unplugged once every thread has had the line work for it.
  while (working < kThreads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  bus.stop();
  for (std::thread& t : threads) t.join();

  for (const ThreadRun& run : runs) {
    EXPECT_GT(run.successes, 0);
    EXPECT_EQ(run.failures, kCallsAfterLoss);
    EXPECT_EQ(run.wrong, "");
  }
  EXPECT_FALSE(lib.active(port));
  EXPECT_TRUE(lib.close(port));
  EXPECT_EQ(open_descriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Libraries, LostLine, ::testing::ValuesIn(kHostLibraries),
                         HostLibraryName());

}  // namespace
