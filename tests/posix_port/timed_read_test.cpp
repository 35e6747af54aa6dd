// Reads on a real pseudo-terminal end at their count or at their total
// timeout, and the time in between is spent blocked in the kernel.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform.h"
#include "pseudo_terminal.h"
#include "signal_stream.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// User plus system time of the calling thread alone, so the read being measured has to run on the
// thread that calls this. 3000 us of user and 2000 us of system time give 5.0.
double thread_cpu_ms() {
  rusage u;
  getrusage(RUSAGE_THREAD, &u);
  const auto us =
      (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000LL + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
  return static_cast<double>(us) / 1000.0;
}

// Reads go through read_within, which sets the limit, reads into buf_ and returns the count; the
// tests then compare that count, the bytes and the time taken. The far end is pty_, fed before the
// read or from a second thread while the read blocks.
class TimedRead : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_TRUE(plat::open_device(pty_.path().c_str(), &handle_));
    plat::LineSettings s{};
    s.baud_rate = 115200;
    s.byte_size = 8;
    ASSERT_TRUE(plat::set_line_settings(handle_, s));
  }
  void TearDown() override { plat::close_device(handle_); }

  // Reads `size` bytes with only the total timeout set; returns the count.
  std::uint32_t read_within(std::uint32_t ms, std::uint32_t size, bool* ok = nullptr) {
    // Set anew on each call, so no limit carries over from an earlier read. A value of 0 means no
    // limit at all.
    EXPECT_TRUE(plat::set_timeouts(handle_, {0, 0, ms, 0, 0}));
    std::uint32_t got = 0;
    const bool r = plat::read(handle_, buf_, size, &got);
    if (ok != nullptr) *ok = r;
    return got;
  }

  Pty pty_;
  plat::Handle handle_ = plat::kInvalidHandle;
  std::uint8_t buf_[64] = {};
};

TEST_F(TimedRead, EndsAtItsCountLongBeforeTheTimeout) {
  pty_.send({1, 2, 3, 4, 5, 6});
  const auto start = Clock::now();
  EXPECT_EQ(read_within(5000, 5), 5u);
  EXPECT_LT(ms_since(start), 2500);
  EXPECT_EQ(Bytes(buf_, buf_ + 5), (Bytes{1, 2, 3, 4, 5}));
  // The sixth byte is left for the next read.
  EXPECT_EQ(read_within(100, 1), 1u);
  EXPECT_EQ(buf_[0], 6);
}

TEST_F(TimedRead, GathersBytesThatArriveInPieces) {
  // The last byte comes at least 60 ms after the thread starts, so a read that returned with the
  // first bytes it found would fall short of four.
  std::thread far_end([this] {
    for (std::uint8_t b = 1; b <= 4; ++b) {
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
      pty_.send({b});
    }
  });
  EXPECT_EQ(read_within(5000, 4), 4u);
  // The checks before this are EXPECT, not ASSERT: an early return would destroy a joinable thread
  // and end the program.
  far_end.join();
  EXPECT_EQ(Bytes(buf_, buf_ + 4), (Bytes{1, 2, 3, 4}));
}

TEST_F(TimedRead, EndsAtItsTimeoutWithTheShortCount) {
  pty_.send({7, 8});
  const auto start = Clock::now();
  // Starts as the opposite of what is expected, so the value checked has to come from the read.
  bool ok = false;
  EXPECT_EQ(read_within(200, 5, &ok), 2u);
  const double waited = ms_since(start);
  EXPECT_TRUE(ok);  // a timeout is not a failed call
  EXPECT_GE(waited, 200);
  EXPECT_LT(waited, 400);
}

TEST_F(TimedRead, WaitsInTheKernelNotOnTheCpu) {
  const double cpu_before = thread_cpu_ms();
  const auto start = Clock::now();
  EXPECT_EQ(read_within(300, 1), 0u);
  const double waited = ms_since(start);
  const double cpu = thread_cpu_ms() - cpu_before;
  EXPECT_GE(waited, 300);
  // Five percent of 300 ms is 15 ms of processor time; a read that polled in a loop would use far
  // more.
  EXPECT_LT(cpu, waited * 0.05) << "cpu " << cpu << " ms over " << waited << " ms";
}

TEST_F(TimedRead, NoLimitWaitsForTheCount) {
  std::thread far_end([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.send({9, 9, 9});
  });
  const auto start = Clock::now();
  EXPECT_EQ(read_within(0, 3), 3u);
  // The thread's 100 ms may begin before start is taken, hence the 10 ms of slack.
  EXPECT_GE(ms_since(start), 90);
  far_end.join();
}

TEST_F(TimedRead, SignalsDoNotCutTheWaitShort) {
  double waited = 0;
  bool ok = false;
  {
    // About thirty signals fall within the 150 ms. A read that gave up on one would end early, and
    // one that began its wait afresh after each would run past the upper bound.
    const SignalStream signals(std::chrono::milliseconds(5));
    const auto start = Clock::now();
    EXPECT_EQ(read_within(150, 1, &ok), 0u);
    waited = ms_since(start);
  }
  EXPECT_TRUE(ok);
  EXPECT_GE(waited, 150);
  EXPECT_LT(waited, 300);
}

TEST_F(TimedRead, FarEndGoneEndsTheReadWithoutWaitingOut) {
  pty_.close_master();
  const auto start = Clock::now();
  bool ok = true;
  EXPECT_EQ(read_within(2000, 4, &ok), 0u);
  EXPECT_FALSE(ok);
  // Half the 2000 ms limit: the read has to end because of the hangup, not the timeout.
  EXPECT_LT(ms_since(start), 1000);
}

}  // namespace
