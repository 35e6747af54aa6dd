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
  // Bytes written since the last reply.
  std::uint32_t unproven;
  core::LineNow line;
  std::int64_t wait_ns;
};

const Case kCases[] = {
    {"nothing written since the last reply", 0, {kNow, 40, 16, at(9600)}, 0},
    // A pseudo-terminal whose far end took every byte at once: the nominal
    // line time of 500 writes of 185 bytes at 115200 would be about 8 s.
    {"500 broadcasts on a pty drained at once",
     500 * 185,
     {kNow, 0, 0, at(115200)},
     core::kLeaveAllowanceNs},
    {"9 bytes at 1 baud on a pty", 9, {kNow, 0, 0, at(1)}, core::kLeaveAllowanceNs},
    // A UART whose driver has passed everything to its 16-byte FIFO.
    {"16 bytes in a 16550's FIFO at 9600",
     16,
     {kNow, 0, 16, at(9600)},
     16 * at(9600) + core::kLeaveAllowanceNs},
    {"only what was written can be in the FIFO",
     3,
     {kNow, 0, 256, at(9600)},
     3 * at(9600) + core::kLeaveAllowanceNs},
    {"the driver's queue and the FIFO behind it",
     200,
     {kNow, 150, 16, at(9600)},
     (150 + 16) * at(9600) + core::kLeaveAllowanceNs},
    // Never more than the bytes written: what the driver holds is not also
    // in the FIFO.
    {"everything still in the driver's queue",
     40,
     {kNow, 40, 256, at(9600)},
     40 * at(9600) + core::kLeaveAllowanceNs},
};

TEST(WrittenBytesWait, IsWhatCanStillBeOnItsWay) {
  for (const Case& c : kCases) {
    EXPECT_EQ(core::written_bytes_gone_by(c.unproven, c.line) - c.line.now_ns, c.wait_ns) << c.what;
  }
}

}  // namespace
