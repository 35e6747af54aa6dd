// The two-part deadline read over the scripted line's virtual clock.
#include "deadline_read.h"

#include "lock_guard.h"
#include "port_ops.h"
#include "scripted_fixture.h"

using scripted::Call;

namespace {

class DeadlineReadTest : public ScriptedLine {
 protected:
  void SetUp() override {
    ScriptedLine::SetUp();
    port_ = core::open_port("COM8", 115200);
    ASSERT_NE(port_, nullptr);
    scripted::clear_events();
  }
  // Lists the limit each read ran under. The other four timeouts must be zero, so the total
  // constant alone bounds a read.
  static std::vector<std::uint32_t> read_limits() {
    std::vector<std::uint32_t> out;
    for (const auto& e : scripted::events_of(Call::kRead)) {
      EXPECT_EQ(e.timeouts.read_interval | e.timeouts.read_total_multiplier |
                    e.timeouts.write_total_multiplier | e.timeouts.write_total_constant,
                0u);
      out.push_back(e.timeouts.read_total_constant);
    }
    return out;
  }

  ComPort* port_ = nullptr;
  std::uint16_t word_ = 0;
  // Statuses are reported into word_, which the tests read directly.
  core::Status status_{&word_};
  std::uint8_t buf_[16] = {};
};

TEST_F(DeadlineReadTest, BothPartsInTimeWithTheTimeLeftForTheRest) {
  // Reply times are points on the virtual clock, which starts at 0, not delays after the previous
  // reply.
  scripted::reply({1, 2, 3}, 30.6);
  scripted::reply({4, 5}, 50);
  core::DeadlineRead r(*port_, 100, status_);
  ASSERT_TRUE(r.first_part(buf_, 3));
  ASSERT_TRUE(r.rest(buf_ + 3, 2));
  EXPECT_EQ(r.received(), 5);
  EXPECT_EQ(word_, 0);
  // 100 - 30.6 leaves 69.4 ms, cut toward zero.
  EXPECT_EQ(read_limits(), (std::vector<std::uint32_t>{100, 69}));
  EXPECT_EQ(Bytes(buf_, buf_ + 5), (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(DeadlineReadTest, ShortFirstPartFailsWithTimeoutAfterTheBudget) {
  scripted::reply({1, 2}, 10);
  core::DeadlineRead r(*port_, 100, status_);
  EXPECT_FALSE(r.first_part(buf_, 3));
  EXPECT_EQ(word_, core::kTimeout);
  EXPECT_EQ(r.received(), 2);
  // The two bytes came at 10 ms, but the read waits out its whole budget for the third. They still
  // count as received.
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 100);
}

TEST_F(DeadlineReadTest, FirstPartAtTheDeadlineItselfIsInTime) {
  scripted::reply({1, 2, 3}, 100);
  core::DeadlineRead r(*port_, 100, status_);
  EXPECT_TRUE(r.first_part(buf_, 3));
  EXPECT_EQ(word_, 0);
}

TEST_F(DeadlineReadTest, RestGetsAtLeastOneMillisecondAndIsMarkedLate) {
  scripted::reply({1, 2, 3}, 100);
  // At 100 ms nothing is left of the budget, yet the rest is read with a limit of 1 ms, because a
  // limit of 0 would mean none at all. Bytes at 100.5 ms fall within it, so rest returns true
  // while the status says timeout: callers must look at both.
  scripted::reply({4, 5}, 100.5);
  core::DeadlineRead r(*port_, 100, status_);
  ASSERT_TRUE(r.first_part(buf_, 3));
  EXPECT_TRUE(r.rest(buf_ + 3, 2));
  EXPECT_EQ(word_, core::kTimeout);
  EXPECT_EQ(read_limits(), (std::vector<std::uint32_t>{100, 1}));
}

TEST_F(DeadlineReadTest, ShortRestFailsWithTimeout) {
  // The first part takes three of the four bytes. The one left over is too few for the rest, and
  // received counts across both parts.
  scripted::reply({1, 2, 3, 4}, 10);
  core::DeadlineRead r(*port_, 100, status_);
  ASSERT_TRUE(r.first_part(buf_, 3));
  EXPECT_FALSE(r.rest(buf_ + 3, 2));
  EXPECT_EQ(word_, core::kTimeout);
  EXPECT_EQ(r.received(), 4);
}

TEST_F(DeadlineReadTest, BudgetOfZeroOrLessFailsAtOnceWithoutReading) {
  // The last value is the smallest 32-bit integer, written as a subtraction because 2147483648
  // does not fit an int.
  for (const std::int32_t budget : {0, -1, -2147483647 - 1}) {
    word_ = 0;
    scripted::reply({1, 2, 3});
    core::DeadlineRead r(*port_, budget, status_);
    EXPECT_FALSE(r.first_part(buf_, 3)) << budget;
    EXPECT_EQ(word_, core::kTimeout);
    EXPECT_EQ(r.received(), 0);
  }
  EXPECT_TRUE(scripted::events_of(Call::kRead).empty());
  EXPECT_DOUBLE_EQ(scripted::now_ms(), 0);
}

TEST_F(DeadlineReadTest, RefusedTimeLimitIsATimeoutNotAnEndlessRead) {
  // Opening left all timeouts at zero, so a read made after this refusal would have no limit. The
  // read must therefore not be tried.
  scripted::refuse(Call::kSetTimeouts);
  scripted::reply({1, 2, 3});
  core::DeadlineRead r(*port_, 100, status_);
  EXPECT_FALSE(r.first_part(buf_, 3));
  EXPECT_EQ(word_, core::kTimeout);
  EXPECT_TRUE(scripted::events_of(Call::kRead).empty());
}

TEST_F(DeadlineReadTest, TimeWaitingForTheLockIsNotCharged) {
  scripted::reply({1, 2, 3}, 140);
  scripted::advance_on_next_lock(50);
  // Taking the lock moves the clock to 50 ms, and the deadline read is made after it, so its 100
  // ms end at 150 and a reply at 140 is in time. Counted from 0, the same reply would be late.
  core::LockGuard packet(port_->packet_lock);
  core::DeadlineRead r(*port_, 100, status_);
  EXPECT_TRUE(r.first_part(buf_, 3));
  EXPECT_EQ(word_, 0);
}

}  // namespace
