// How long an output flush waits for bytes already written: only for what
// can still be on its way, never for a session's running total.
#include "written_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kNow = 1000 * kMs;
// One byte's time: ten bits.
constexpr std::int64_t at(std::int64_t baud) {
  return 10LL * 1000000000LL / baud;
}

struct Case {
  const char* what;
  core::UnsentBytes unsent;
  core::LineNow line;
  std::int64_t wait_ns;
};

const Case kCases[] = {
    {"nothing written since the last reply", {0, kNow + 5000 * kMs}, {kNow, 40, 16, at(9600)}, 0},
    // A pseudo-terminal whose far end took every byte at once: the nominal
    // line time of 500 writes of 185 bytes at 115200 is about 8 s ahead.
    {"500 broadcasts on a pty drained at once",
     {500 * 185, kNow + std::int64_t{500} * 185 * at(115200)},
     {kNow, 0, 0, at(115200)},
     core::kLeaveAllowanceNs},
    {"9 bytes at 1 baud on a pty",
     {9, kNow + 9 * at(1)},
     {kNow, 0, 0, at(1)},
     core::kLeaveAllowanceNs},
    // A UART whose driver has passed everything to its 16-byte FIFO.
    {"16 bytes in a 16550's FIFO at 9600",
     {16, kNow + 16 * at(9600)},
     {kNow, 0, 16, at(9600)},
     16 * at(9600) + core::kLeaveAllowanceNs},
    {"only what was written can be in the FIFO",
     {3, kNow + 3 * at(9600)},
     {kNow, 0, 256, at(9600)},
     3 * at(9600) + core::kLeaveAllowanceNs},
    {"the driver's queue and the FIFO behind it",
     {200, kNow + 200 * at(9600)},
     {kNow, 150, 16, at(9600)},
     (150 + 16) * at(9600) + core::kLeaveAllowanceNs},
    // Never later than the bytes' own line time from their write.
    {"the line time from the write bounds the queue",
     {100, kNow + 10 * kMs},
     {kNow, 100, 256, at(9600)},
     10 * kMs + core::kLeaveAllowanceNs},
    {"written long ago", {100, kNow - 500 * kMs}, {kNow, 0, 256, at(9600)}, 0},
};

TEST(WrittenBytesWait, IsWhatCanStillBeOnItsWay) {
  for (const Case& c : kCases) {
    EXPECT_EQ(core::written_bytes_gone_by(c.unsent, c.line) - c.line.now_ns, c.wait_ns) << c.what;
  }
}

}  // namespace
