// Several threads on one port, each working its own servo: every reply goes
// to the thread that asked for it, and every write lands where it was sent.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "bus_test.h"

namespace {

using SharedPort = BusOverLibraries;

// One thread per servo shares port_, alternating block reads of a patterned area with word writes
// to a counter, while the main thread waits and then judges the counts and the final memory.
TEST_P(SharedPort, EachThreadGetsItsOwnServosReplies) {
  constexpr int kRounds = 300;
  constexpr std::size_t kMemory = 64;
  constexpr std::int32_t kLength = 8;
  // Outside the pattern that the reads check.
  constexpr std::uint8_t kCounterAddress = 0x80;
  for (std::uint8_t id : kServoIds) bus_.set_memory(id, 0, pattern(id, kMemory));

  // Atomic because the servo threads update them at the same time; failure_status keeps just the
  // latest failure from whichever thread stored last.
  std::atomic<int> failed{0};
  std::atomic<int> foreign{0};
  std::atomic<std::uint16_t> failure_status{0};
  std::vector<std::thread> threads;
  for (std::uint8_t id : kServoIds) {
    // The id is captured by value since the loop variable changes before the thread may run.
    threads.emplace_back([&, id] {
      const Bytes memory = pattern(id, kMemory);
      for (int round = 0; round < kRounds; ++round) {
        // Start addresses run from 0 to 55 and wrap, so the furthest read ends at byte 62, inside
        // the 64 patterned bytes; round 60 reads from address 4.
        const auto address = static_cast<std::uint8_t>(round % (kMemory - kLength));
        std::uint8_t destination[kLength];
        std::uint16_t status = 0xFFFF;
        const bool read =
            linked().read_block(port_, id, address, destination, kLength, kBudgetMs, &status);
        if (!read || status != 0) {
          ++failed;
          failure_status = status;
          continue;
        }
        if (!std::equal(destination, destination + kLength, memory.begin() + address)) ++foreign;
        status = 0xFFFF;
        if (!linked().write_word(port_, id, kCounterAddress, static_cast<std::uint16_t>(round),
                                 kBudgetMs, &status) ||
            status != 0) {
          ++failed;
          failure_status = status;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();

  EXPECT_EQ(failed, 0) << "last failure's status " << std::hex << failure_status;
  EXPECT_EQ(foreign, 0) << "reads that brought back bytes other than the servo's own";
  for (std::uint8_t id : kServoIds) {
    SCOPED_TRACE(static_cast<int>(id));
    // The last round is 299, or 0x012B, and the low byte is stored first: 0x2B, then 0x01.
    EXPECT_EQ(bus_.memory(id, kCounterAddress, 2),
              (Bytes{(kRounds - 1) & 0xFF, (kRounds - 1) >> 8}));
    EXPECT_EQ(bus_.memory(id, 0, kMemory), pattern(id, kMemory));
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, SharedPort, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
