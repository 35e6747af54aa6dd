// A servo answering badly: the transaction reports it as documented, after
// the right time, and the next transaction is untouched by what was left on
// the line.
#include "reply_fault.h"

namespace {

// What servo 1 holds where the faulted transaction goes, and where the one
// after it reads.
constexpr std::uint8_t kAddress = 0x2A;
const Bytes kHeld = {0x34, 0x12};
constexpr std::uint8_t kNextAddress = 0x50;
const Bytes kNextHeld = {0x5A, 0xA5};

TEST_P(ReplyFault, IsReportedAndLeavesTheLineClean) {
  const FaultCase& c = GetParam();
  bus_.set_memory(1, kAddress, kHeld);
  bus_.set_memory(1, kNextAddress, kNextHeld);
  bus_.set_fault(1, c.fault);

  std::uint8_t destination[2] = {0xEE, 0xEE};
  bool ok = !c.ok;
  const double elapsed = elapsed_ms(
      [&] {
        switch (c.operation) {
          case Operation::kReadWord:
            return linked().read_word(port_, 1, kAddress, destination, c.budget_ms, &status_);
          case Operation::kWriteWord:
            return linked().write_word(port_, 1, kAddress, 0xBEEF, c.budget_ms, &status_);
          case Operation::kPing:
            return linked().ping(port_, 1, c.budget_ms, &status_);
        }
        return false;
      },
      ok);
  EXPECT_EQ(ok, c.ok);
  EXPECT_EQ(status_, c.status) << std::hex << status_;
  if (c.waits_out_budget) {
    expect_waited_out(elapsed, c.budget_ms);
  } else {
    EXPECT_LT(elapsed, c.budget_ms / 2.0);
  }
  if (c.operation == Operation::kReadWord) {
    // A failed read leaves the destination as it was.
    EXPECT_EQ(Bytes(destination, destination + 2), c.ok ? kHeld : (Bytes{0xEE, 0xEE}));
  }

  // Once whatever the servo sent is on the line (a late reply too), the next
  // request's send must drop it: left there, it would be taken for the next
  // reply, which carries other bytes.
  bus_.set_fault(1, {});
  ASSERT_TRUE(await_replies_sent(c.fault.silent ? 0 : 1));
  status_ = 0xFFFF;
  EXPECT_TRUE(linked().read_word(port_, 1, kNextAddress, destination, kBudgetMs, &status_));
  EXPECT_EQ(status_, 0);
  EXPECT_EQ(Bytes(destination, destination + 2), kNextHeld);
}

}  // namespace
