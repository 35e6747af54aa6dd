// The library on a bus that behaves like a real line: bytes take their time
// at the port's rate, a servo answers only at its own rate, two servos with
// one ID collide, an echoing adapter returns the request first, and a servo
// that answers late holds up no other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "b3m_oracle.h"
#include "bus_test.h"
#include "rs_oracle.h"

namespace {

using servo_sim::Fault;
using servo_sim::Line;

class TimedLine : public ::testing::TestWithParam<HostLibrary> {
 protected:
  void start(std::int32_t rate, Line line = Line{.instant = false}) {
    for (std::uint8_t id : kServoIds) bus_.add_servo(id);
    bus_.set_line(line);
    bus_.start();
    port_ = linked().open(bus_.device_path().c_str(), rate);
    ASSERT_NE(port_, nullptr) << bus_.device_path();
  }
  void TearDown() override {
    if (port_ != nullptr) {
      EXPECT_TRUE(linked().close(port_));
    }
    bus_.stop();
  }

  // A read of `length` bytes from servo 1, and the milliseconds it took.
  double timed_read(std::int32_t length) {
    std::uint8_t data[256] = {};
    bool ok = false;
    const double ms = elapsed_ms(
        [&] { return linked().read_block(port_, 1, 0, data, length, kBudgetMs, &status_); }, ok);
    EXPECT_TRUE(ok) << "status 0x" << std::hex << status_;
    EXPECT_EQ(Bytes(data, data + length), pattern(1, length));
    return ms;
  }

  // The request and reply of a block read of `length` bytes, in bytes.
  static std::size_t read_bytes_on_line(std::int32_t length) {
    const auto n = static_cast<std::uint8_t>(length);
    if (linked().protocol == servo_sim::Protocol::kRs)
      return oracle::rs::read_request(1, 0, n).size() + oracle::rs::kFrameBytes + n;
    return oracle::b3m::read_request(1, 0, n).size() + oracle::b3m::kFrameBytes + n;
  }

  servo_sim::Bus bus_{linked().protocol};
  ComPort* port_ = nullptr;
  std::uint16_t status_ = 0xFFFF;
};

TEST_P(TimedLine, AReadTakesTheLineTimeOfItsBytesAndLittleMore) {
  struct Case {
    std::int32_t rate;
    // How far beyond its line time the read may end, in milliseconds.
    double slack_ms;
  };
  // At 9600 baud the bytes alone take over 100 ms, which no scheduler's
  // noise comes near: the read ends within a fraction of that after them,
  // not at a poll's or a timer's tick. At 1,000,000 they take about 1 ms,
  // less than a loaded machine (a CPU hog, ThreadSanitizer) may take to wake
  // the threads: there the read must still end on its bytes, well before
  // the budget it was given, which a read that waited out its budget would
  // not. How little it takes there is the benchmark's to measure (bench/).
  for (const Case c : {Case{9600, 30.0}, Case{1000000, kBudgetMs / 10.0}}) {
    SCOPED_TRACE(c.rate);
    if (!bus_.running()) {
      start(c.rate);
    } else {
      ASSERT_TRUE(linked().change_baudrate(port_, c.rate));
    }
    bus_.set_memory(1, 0, pattern(1, 100));
    const double line_ms = static_cast<double>(read_bytes_on_line(100)) * 10 * 1000.0 / c.rate +
                           0.1 /* the servo's turnaround */;
    // The best of three, so that one stall of a loaded machine does not count.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, timed_read(100));
    EXPECT_GE(best, line_ms);
    EXPECT_LT(best, line_ms + c.slack_ms);
    RecordProperty("read_100_ms_at_" + std::to_string(c.rate), std::to_string(best));
    std::printf("read of 100 bytes at %d baud: %.3f ms, line time %.3f ms\n", c.rate, best,
                line_ms);
  }
}

TEST_P(TimedLine, AServoAnswersOnlyAtItsOwnRate) {
  start(115200);
  bus_.set_rate(1, 9600);
  bool ok = true;
  const double elapsed =
      elapsed_ms([&] { return linked().ping(port_, 1, kShortBudgetMs, &status_); }, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(status_, Timeout);
  expect_waited_out(elapsed, kShortBudgetMs);

  ASSERT_TRUE(linked().change_baudrate(port_, 9600));
  EXPECT_TRUE(linked().ping(port_, 1, kBudgetMs, &status_)) << "status 0x" << std::hex << status_;
  // The others follow the host to any rate.
  EXPECT_TRUE(linked().ping(port_, 2, kBudgetMs, &status_));
}

TEST_P(TimedLine, TwoServosWithOneIdCollideIntoAFailedReply) {
  for (const bool instant : {false, true}) {
    SCOPED_TRACE(instant ? "instant line" : "timed line");
    servo_sim::Bus bus(linked().protocol);
    bus.add_servo(1);
    bus.set_memory(1, 0, {0x34, 0x12});
    bus.add_clash(1);
    bus.set_line(Line{.instant = instant});
    bus.start();
    ComPort* port = linked().open(bus.device_path().c_str(), 115200);
    ASSERT_NE(port, nullptr);
    std::uint8_t data[2] = {};
    status_ = 0xFFFF;
    EXPECT_FALSE(linked().read_word(port, 1, 0, data, kShortBudgetMs, &status_));
    EXPECT_NE(status_ & (HeaderError | ChecksumError), 0) << "status 0x" << std::hex << status_;
    EXPECT_TRUE(linked().close(port));
  }
}

TEST_P(TimedLine, AnEchoingLineFailsTheRead) {
  start(115200, Line{.instant = false, .echo = true});
  bus_.set_memory(1, 0, {0x34, 0x12});
  std::uint8_t data[2] = {};
  EXPECT_FALSE(linked().read_word(port_, 1, 0, data, kShortBudgetMs, &status_));
  // The request read back as a reply: RS finds no reply header in it. B3M
  // takes its size and checksum, reports its option byte 0x80 as the
  // servo's status, and then refuses its command byte.
  const std::uint16_t expected =
      linked().protocol == servo_sim::Protocol::kRs ? HeaderError : HeaderError | 0x80;
  EXPECT_EQ(status_, expected) << "status 0x" << std::hex << status_;
}

TEST_P(TimedLine, ADelayedServoHoldsUpNoOther) {
  constexpr int kDelayMs = 400;
  start(115200);
  bus_.set_fault(1, Fault{.delay_ms = kDelayMs});
  bus_.set_memory(2, 0, {0x34, 0x12});
  EXPECT_FALSE(linked().ping(port_, 1, 20, &status_));
  EXPECT_EQ(status_, Timeout);
  std::uint8_t data[2] = {};
  bool ok = false;
  const double elapsed =
      elapsed_ms([&] { return linked().read_word(port_, 2, 0, data, kBudgetMs, &status_); }, ok);
  EXPECT_TRUE(ok) << "status 0x" << std::hex << status_;
  EXPECT_EQ(data[0], 0x34);
  EXPECT_LT(elapsed, kDelayMs / 4);
}

INSTANTIATE_TEST_SUITE_P(Libraries, TimedLine, ::testing::ValuesIn(linked_libraries()),
                         HostLibraryName());

}  // namespace
