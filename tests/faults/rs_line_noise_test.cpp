// Noise around an RS word read on the scripted line (line_noise.h). Replies
// are framed by the tests' own oracle on purpose, not with the library's rules.
#include <cstdint>
#include <string>

#include "kovent.h"
#include "line_noise.h"
#include "rs_oracle.h"

namespace {

struct Rs {
  static constexpr auto open = RS_OpenPort;
  static constexpr auto read_word = RS_ReadWordData;
  static constexpr std::uint8_t kServo = 1;
  static constexpr std::uint8_t kAddress = 0x2A;
  static inline const Bytes kWord = {0x34, 0x12};

  static Bytes reply(const Bytes& data, std::uint8_t id = kServo) {
    return oracle::rs::return_packet(id, 0x00, kAddress, data);
  }
};

const Bytes kReply = Rs::reply(Rs::kWord);
const Bytes kHeader = slice(kReply, 0, oracle::rs::kHeaderSize);
const Bytes kRest = slice(kReply, oracle::rs::kHeaderSize, kReply.size());
constexpr std::int32_t kBudget = 20;

const NoiseCase kCases[] = {
    // Bytes on the line before the reply are taken for its header.
    {"garbage_before_the_reply",
     {},
     {{1, joined({0x13, 0x37, 0x00}, kReply)}},
     kBudget,
     false,
     HeaderError},
    {"noise_one_byte_at_a_time",
     {},
     {{1, {0xFF}}, {2, {0xFF}}, {3, {0xFF}}, {4, {0xFF}}, {5, {0xFF}}, {6, {0xFF}}, {7, kReply}},
     kBudget,
     false,
     HeaderError},
    {"another_servos_reply_first",
     {},
     {{1, Rs::reply({1, 2}, 2)}, {2, kReply}},
     kBudget,
     false,
     IdMismatch},
    // What was there before the request is purged by it.
    {"noise_waiting_before_the_request",
     {{0, {0xFF, 0xFF, 0xFD, 0xDF, 0x01}}},
     {{1, kReply}},
     kBudget,
     true,
     0},
    {"stale_reply_waiting_before_the_request",
     {{0, Rs::reply({9, 9})}},
     {{1, kReply}},
     kBudget,
     true,
     0},
    // What comes after a whole reply is left for the next purge.
    {"reply_twice", {}, {{1, joined(kReply, kReply)}}, kBudget, true, 0},
    {"noise_after_the_reply", {}, {{1, joined(kReply, {0xFF, 0x00, 0xFD})}}, kBudget, true, 0},
    // Cut short: the rest comes, but after the budget.
    {"cut_in_the_header",
     {},
     {{1, slice(kReply, 0, 4)}, {40, slice(kReply, 4, 10)}},
     kBudget,
     false,
     Timeout},
    {"cut_before_the_checksum",
     {},
     {{1, slice(kReply, 0, 9)}, {40, slice(kReply, 9, 10)}},
     kBudget,
     false,
     Timeout},
    {"silence", {}, {}, kBudget, false, Timeout},
    // Around the deadline.
    {"last_byte_at_the_deadline",
     {},
     {{1, slice(kReply, 0, 9)}, {20, slice(kReply, 9, 10)}},
     kBudget,
     true,
     0},
    {"rest_just_after_the_deadline", {}, {{1, kHeader}, {20.5, kRest}}, kBudget, false, Timeout},
    {"header_late_rest_in_the_last_millisecond",
     {},
     {{19.5, kHeader}, {20.25, kRest}},
     kBudget,
     true,
     Timeout},
    {"header_late_rest_past_the_last_millisecond",
     {},
     {{19.5, kHeader}, {20.75, kRest}},
     kBudget,
     false,
     Timeout},
    {"header_after_the_deadline", {}, {{20.25, kReply}}, kBudget, false, Timeout},
};

using RsLineNoise = LineNoise<Rs>;

TEST_P(RsLineNoise, ReadReportsAsItMustAndTheNextReadGetsItsOwnReply) {
  run_case();
}

INSTANTIATE_TEST_SUITE_P(Cases, RsLineNoise, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoiseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
