// How the RS library reports each way a servo can answer badly.
#include "kovent.h"
#include "reply_fault.h"

namespace {

constexpr std::int32_t kWait = kShortBudgetMs;

// A word read's reply is 10 bytes: 6 of header, 2 of data, the checksum.
const FaultCase kCases[] = {
    {"silent", Operation::kReadWord, kWait, Answer().silent(), false, Timeout, true},
    {"late_within_budget", Operation::kReadWord, kBudgetMs, Answer().late(30), true, 0, false},
    {"late_past_budget", Operation::kReadWord, kWait, Answer().late(3 * kWait), false, Timeout,
     true},
    {"corrupt_checksum", Operation::kReadWord, kBudgetMs, Answer().corrupt_checksum(), false,
     ChecksumError, false},
    {"other_id", Operation::kReadWord, kBudgetMs, Answer().from(2), false, IdMismatch, false},
    // No servo answers as the broadcast ID: the header itself is wrong.
    {"broadcast_id", Operation::kReadWord, kBudgetMs, Answer().from(255), false, HeaderError,
     false},
    {"cut_in_header", Operation::kReadWord, kWait, Answer().cut_after(4), false, Timeout, true},
    {"cut_before_checksum", Operation::kReadWord, kWait, Answer().cut_after(9), false, Timeout,
     true},
    // Noise takes the place of the header bytes.
    {"noise_before_reply", Operation::kReadWord, kBudgetMs, Answer().noise(3), false, HeaderError,
     false},
    {"servo_status", Operation::kReadWord, kBudgetMs, Answer().status(0x42), true, 0x42, false},
    {"servo_status_and_corrupt_checksum", Operation::kReadWord, kBudgetMs,
     Answer().status(0x42).corrupt_checksum(), false, ChecksumError | 0x42, false},
    {"servo_status_from_other_id", Operation::kReadWord, kBudgetMs, Answer().status(0x42).from(2),
     false, IdMismatch | 0x42, false},

    {"write_silent", Operation::kWriteWord, kWait, Answer().silent(), false, Timeout, true},
    {"write_acknowledged_by_other_id", Operation::kWriteWord, kBudgetMs, Answer().from(2), false,
     IdMismatch, false},
    {"write_corrupt_checksum", Operation::kWriteWord, kBudgetMs, Answer().corrupt_checksum(), false,
     ChecksumError, false},
    {"write_cut_short", Operation::kWriteWord, kWait, Answer().cut_after(20), false, Timeout, true},
    {"write_servo_status", Operation::kWriteWord, kBudgetMs, Answer().status(0x05), true, 0x05,
     false},

    {"ping_silent", Operation::kPing, kWait, Answer().silent(), false, Timeout, true},
    // Not this servo, and nothing more to say about it.
    {"ping_answered_by_other_id", Operation::kPing, kBudgetMs, Answer().from(2), false, 0, false},
    {"ping_servo_status", Operation::kPing, kBudgetMs, Answer().status(0x10), true, 0x10, false},
};

INSTANTIATE_TEST_SUITE_P(, ReplyFault, ::testing::ValuesIn(kCases), CaseName());

}  // namespace
