// A packet that awaits no answer (a broadcast write), written just before the
// port is closed or its rate changed: write() returns once the tty holds the
// bytes, not once they are sent, and the output flush of the close or the
// rate change must not drop them. Nor may the wait for them outgrow what can
// still be on its way: not on a device that has gone, not after a long
// session on a device faster than its rate, not under a stream of signals,
// and not at all once a reply has come.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "frame_write.h"
#include "lock_guard.h"
#include "platform.h"
#include "port_ops.h"
#include "pseudo_terminal.h"
#include "purge_masks.h"
#include "registry.h"
#include "signal_stream.h"
#include "written_bytes.h"

namespace {

// A broadcast write packet's shape; the far end only counts bytes.
std::vector<std::uint8_t> packet(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  return bytes;
}

bool send(ComPort* port, const std::vector<std::uint8_t>& bytes) {
  core::LockGuard lock(port->packet_lock);
  core::Status status(nullptr);
  return core::write_frame(*port, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                           core::kPurgeInput, status);
}

enum class After { kClose, kRateChange };

class WrittenBytes : public ::testing::TestWithParam<After> {
 protected:
  void SetUp() override { core::attach(); }
  void TearDown() override { core::detach(); }
};

// Lost in about a third of the rounds when the flush came at once.
TEST_P(WrittenBytes, ReachTheFarEndThroughTheFlushThatFollows) {
  const std::vector<std::uint8_t> sent = packet(16);
  for (int round = 0; round < 20; ++round) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ComPort* port = core::open_port(pty.path().c_str(), 9600);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(send(port, sent));
    if (GetParam() == After::kClose) {
      ASSERT_TRUE(core::close_port(port));
    } else {
      ASSERT_TRUE(core::change_baud_rate(port, 115200));
    }
    EXPECT_EQ(pty.receive(500), sent) << "round " << round;
    if (GetParam() == After::kRateChange) {
      ASSERT_TRUE(core::close_port(port));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CloseAndRateChange, WrittenBytes,
                         ::testing::Values(After::kClose, After::kRateChange),
                         [](const auto& info) {
                           return info.param == After::kClose ? "Close" : "RateChange";
                         });

// One port on a pseudo-terminal, opened at the test's rate.
class WrittenBytesOnAPty : public ::testing::Test {
 protected:
  void SetUp() override {
    core::attach();
    ASSERT_TRUE(pty.ok());
  }
  void TearDown() override { core::detach(); }
  ComPort* open_at(std::int32_t rate) { return core::open_port(pty.path().c_str(), rate); }

  Pty pty;
};

TEST_F(WrittenBytesOnAPty, OnADeviceThatHasGoneDoNotHoldTheCloseUp) {
  ComPort* port = open_at(9600);
  ASSERT_NE(port, nullptr);
  // 180 bytes are about 190 ms of line time at 9600 baud.
  ASSERT_TRUE(send(port, packet(180)));
  pty.close_master();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(core::close_port(port));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(95));
}

using Clock = std::chrono::steady_clock;

// The far end reads everything at once, as a pseudo-terminal's reader, a USB
// CDC device or a network bridge does, whatever the rate.
class DrainedFarEnd {
 public:
  explicit DrainedFarEnd(const Pty& pty)
      : reader_([this, &pty] {
          while (!stop_) got_ += pty.receive(20).size();
        }) {}
  ~DrainedFarEnd() {
    stop_ = true;
    reader_.join();
  }
  std::size_t got() const { return got_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> got_{0};
  std::thread reader_;
};

// 500 writes of 185 bytes are about 8 s of line time at 115200 baud; the far
// end has them all long before. The close and the rate change wait for what
// is still on its way, not for that total.
TEST_P(WrittenBytes, WaitForWhatIsOnItsWayNotForTheSessionsTotal) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ComPort* port = core::open_port(pty.path().c_str(), 115200);
  ASSERT_NE(port, nullptr);
  {
    DrainedFarEnd far_end(pty);
    for (int i = 0; i < 500; ++i) {
      ASSERT_TRUE(send(port, packet(185)));
    }
    const auto start = Clock::now();
    if (GetParam() == After::kClose) {
      ASSERT_TRUE(core::close_port(port));
    } else {
      ASSERT_TRUE(core::change_baud_rate(port, 57600));
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  }
  if (GetParam() == After::kRateChange) {
    ASSERT_TRUE(core::close_port(port));
  }
}

// At 1 baud 9 bytes are 90 s of line time; a pseudo-terminal takes any rate
// and hands them over at once.
TEST_F(WrittenBytesOnAPty, AtALowRateDoNotHoldTheCloseForTheirNominalLineTime) {
  ComPort* port = open_at(1);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(send(port, packet(9)));
  const auto start = Clock::now();
  EXPECT_TRUE(core::close_port(port));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(pty.receive(500), packet(9));
}

// A reply proves the far end holds the request: closes after one make no
// wait. Twenty closes that each waited the allowance would take at least
// 20 times 20 ms. At 300 baud the request's own line time (267 ms) has not
// passed by the close, so only the reply can spare the wait.
TEST_F(WrittenBytesOnAPty, AnsweredAreNotWaitedFor) {
  Clock::duration closing{};
  for (int round = 0; round < 20; ++round) {
    ComPort* port = open_at(300);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(send(port, packet(8)));
    ASSERT_EQ(pty.receive(500, 8).size(), 8u);
    pty.send(packet(6));
    plat::Timeouts budget;
    budget.read_total_constant = 500;
    ASSERT_TRUE(plat::set_timeouts(port->handle, budget));
    std::uint8_t reply[6];
    std::uint32_t got = 0;
    ASSERT_TRUE(plat::read(port->handle, reply, sizeof reply, &got));
    ASSERT_EQ(got, sizeof reply);
    const auto start = Clock::now();
    ASSERT_TRUE(core::close_port(port));
    closing += Clock::now() - start;
  }
  EXPECT_LT(closing, 20 * core::kLeaveAllowanceNs / 2 * std::chrono::nanoseconds(1));
}

// A profiler's stream of signals, without SA_RESTART: the wait sleeps to a
// deadline, so each signal neither restarts nor stretches it.
TEST_F(WrittenBytesOnAPty, UnderSignalsAreWaitedForNoLongerThanWithout) {
  ComPort* port = open_at(115200);
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(send(port, packet(16)));
  Clock::duration took{};
  {
    const SignalStream signals(std::chrono::microseconds(50));
    const auto start = Clock::now();
    EXPECT_TRUE(core::close_port(port));
    took = Clock::now() - start;
  }
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(pty.receive(500), packet(16));
}

}  // namespace
