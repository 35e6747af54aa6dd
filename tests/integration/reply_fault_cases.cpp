// How each library reports each way a servo can answer badly.
#include "reply_fault.h"

namespace {

// Every row that runs on this short budget sets waits_out_budget, and every row that sets it uses
// this budget, because such a row really does take the whole wait each time it runs. Rows that end
// early get kBudgetMs instead. The late reply scales with it: late(3 * kWait) is still on its way
// when the read gives up, and the test then waits for it to arrive before sending the next
// request.
constexpr std::int32_t kWait = kShortBudgetMs;

// After its fault, a row gives the call's result, the exact status word and whether the budget
// runs out. A row that does not wait it out must finish in under half its budget, so late(30)
// needs a kBudgetMs above 60. A servo's own status does not fail a transaction: 0x42 alone
// succeeds, and with a bad checksum it is ORed in, as ChecksumError | 0x42. The protocols' rows
// are not interchangeable: a ping answered by servo 2 fails with status 0 on kRs but with
// IdMismatch on kB3m.
const FaultCase kCases[] = {
    // A word read's reply is 10 bytes: 6 of header, 2 of data, the checksum.
    {kRs, "silent", Operation::kReadWord, kWait, Answer().silent(), false, Timeout, true},
    {kRs, "late_within_budget", Operation::kReadWord, kBudgetMs, Answer().late(30), true, 0, false},
    {kRs, "late_past_budget", Operation::kReadWord, kWait, Answer().late(3 * kWait), false, Timeout,
     true},
    {kRs, "corrupt_checksum", Operation::kReadWord, kBudgetMs, Answer().corrupt_checksum(), false,
     ChecksumError, false},
    {kRs, "other_id", Operation::kReadWord, kBudgetMs, Answer().from(2), false, IdMismatch, false},
    // No servo answers as the broadcast ID: the header itself is wrong.
    {kRs, "broadcast_id", Operation::kReadWord, kBudgetMs, Answer().from(255), false, HeaderError,
     false},
    {kRs, "cut_in_header", Operation::kReadWord, kWait, Answer().cut_after(4), false, Timeout,
     true},
    {kRs, "cut_before_checksum", Operation::kReadWord, kWait, Answer().cut_after(9), false, Timeout,
     true},
    // Noise takes the place of the header bytes.
    {kRs, "noise_before_reply", Operation::kReadWord, kBudgetMs, Answer().noise(3), false,
     HeaderError, false},
    {kRs, "servo_status", Operation::kReadWord, kBudgetMs, Answer().status(0x42), true, 0x42,
     false},
    {kRs, "servo_status_and_corrupt_checksum", Operation::kReadWord, kBudgetMs,
     Answer().status(0x42).corrupt_checksum(), false, ChecksumError | 0x42, false},
    {kRs, "servo_status_from_other_id", Operation::kReadWord, kBudgetMs,
     Answer().status(0x42).from(2), false, IdMismatch | 0x42, false},

    {kRs, "write_silent", Operation::kWriteWord, kWait, Answer().silent(), false, Timeout, true},
    {kRs, "write_acknowledged_by_other_id", Operation::kWriteWord, kBudgetMs, Answer().from(2),
     false, IdMismatch, false},
    {kRs, "write_corrupt_checksum", Operation::kWriteWord, kBudgetMs, Answer().corrupt_checksum(),
     false, ChecksumError, false},
    {kRs, "write_cut_short", Operation::kWriteWord, kWait, Answer().cut_after(20), false, Timeout,
     true},
    {kRs, "write_servo_status", Operation::kWriteWord, kBudgetMs, Answer().status(0x05), true, 0x05,
     false},

    {kRs, "ping_silent", Operation::kPing, kWait, Answer().silent(), false, Timeout, true},
    // Not this servo, and nothing more to say about it.
    {kRs, "ping_answered_by_other_id", Operation::kPing, kBudgetMs, Answer().from(2), false, 0,
     false},
    {kRs, "ping_servo_status", Operation::kPing, kBudgetMs, Answer().status(0x10), true, 0x10,
     false},

    // A word read's reply is 7 bytes: size, command, status, ID, 2 of data, the
    // checksum.
    {kB3m, "silent", Operation::kReadWord, kWait, Answer().silent(), false, Timeout, true},
    {kB3m, "late_within_budget", Operation::kReadWord, kBudgetMs, Answer().late(30), true, 0,
     false},
    {kB3m, "late_past_budget", Operation::kReadWord, kWait, Answer().late(3 * kWait), false,
     Timeout, true},
    {kB3m, "corrupt_checksum", Operation::kReadWord, kBudgetMs, Answer().corrupt_checksum(), false,
     ChecksumError, false},
    {kB3m, "other_id", Operation::kReadWord, kBudgetMs, Answer().from(2), false, IdMismatch, false},
    {kB3m, "answers_another_command", Operation::kReadWord, kBudgetMs, Answer().command(0x84),
     false, HeaderError, false},
    {kB3m, "cut_after_size", Operation::kReadWord, kWait, Answer().cut_after(1), false, Timeout,
     true},
    {kB3m, "cut_before_checksum", Operation::kReadWord, kWait, Answer().cut_after(6), false,
     Timeout, true},
    // The first noise byte is taken for the size, and 255 is never one.
    {kB3m, "noise_before_reply", Operation::kReadWord, kBudgetMs, Answer().noise(2), false,
     HeaderError, false},
    {kB3m, "servo_status", Operation::kReadWord, kBudgetMs, Answer().status(0x42), true, 0x42,
     false},
    {kB3m, "servo_status_and_corrupt_checksum", Operation::kReadWord, kBudgetMs,
     Answer().status(0x42).corrupt_checksum(), false, ChecksumError | 0x42, false},
    {kB3m, "servo_status_and_another_command", Operation::kReadWord, kBudgetMs,
     Answer().status(0x42).command(0x84), false, HeaderError | 0x42, false},

    {kB3m, "write_silent", Operation::kWriteWord, kWait, Answer().silent(), false, Timeout, true},
    {kB3m, "write_acknowledged_by_other_id", Operation::kWriteWord, kBudgetMs, Answer().from(2),
     false, IdMismatch, false},
    {kB3m, "write_answers_another_command", Operation::kWriteWord, kBudgetMs,
     Answer().command(0x83), false, HeaderError, false},
    {kB3m, "write_corrupt_checksum", Operation::kWriteWord, kBudgetMs, Answer().corrupt_checksum(),
     false, ChecksumError, false},
    {kB3m, "write_cut_short", Operation::kWriteWord, kWait, Answer().cut_after(3), false, Timeout,
     true},
    {kB3m, "write_servo_status", Operation::kWriteWord, kBudgetMs, Answer().status(0x05), true,
     0x05, false},

    {kB3m, "ping_silent", Operation::kPing, kWait, Answer().silent(), false, Timeout, true},
    // A ping is a one-byte read, and reports like one.
    {kB3m, "ping_answered_by_other_id", Operation::kPing, kBudgetMs, Answer().from(2), false,
     IdMismatch, false},
    {kB3m, "ping_servo_status", Operation::kPing, kBudgetMs, Answer().status(0x10), true, 0x10,
     false},
};

// The test body for these rows is the TEST_P in reply_fault_test.cpp, and GoogleTest joins the two
// by fixture when both are linked into one program. That needs ReplyFault to stay outside the
// unnamed namespace in the header: inside it, each source file would have a fixture type of its
// own. The body never looks at a row's protocol, so rows that do not fit the linked library have
// to be left out before it runs.
INSTANTIATE_TEST_SUITE_P(Libraries, ReplyFault, ::testing::ValuesIn(cases_of(kCases)),
                         LinkedCaseName());

}  // namespace
