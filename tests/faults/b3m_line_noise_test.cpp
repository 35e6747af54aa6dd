// Noise around a B3M word read on the scripted line (line_noise.h). Replies
// are framed by the tests' own oracle on purpose, not with the library's rules.
#include <cstdint>
#include <string>

#include "b3m_oracle.h"
#include "dunmere.h"
#include "line_noise.h"

namespace {

struct B3m {
  static constexpr auto open = B3M_OpenPort;
  static constexpr auto read_word = B3M_ReadWordData;
  static constexpr std::uint8_t kServo = 0;
  static constexpr std::uint8_t kAddress = 0x2C;
  static inline const Bytes kWord = {0x10, 0x27};

  static Bytes reply(const Bytes& data, std::uint8_t id = kServo) {
    return oracle::b3m::reply_packet(oracle::b3m::kRead, id, data);
  }
};

const Bytes kReply = B3m::reply(B3m::kWord);
const Bytes kRest = slice(kReply, 1, kReply.size());
constexpr std::int32_t kBudget = 20;

const NoiseCase kCases[] = {
    // A byte on the line before the reply is taken for its size.
    {"size_too_small_before_the_reply",
     {},
     {{1, joined({0x02}, kReply)}},
     kBudget,
     false,
     HeaderError},
    {"size_255_before_the_reply", {}, {{1, joined({0xFF}, kReply)}}, kBudget, false, HeaderError},
    {"size_too_large_before_the_reply", {}, {{1, joined({0x30}, kReply)}}, kBudget, false, Timeout},
    {"another_servos_reply_first",
     {},
     {{1, B3m::reply({1, 2}, 3)}, {2, kReply}},
     kBudget,
     false,
     IdMismatch},
    // What was there before the request is purged by it.
    {"noise_waiting_before_the_request",
     {{0, {0xFF, 0x07, 0x83}}},
     {{1, kReply}},
     kBudget,
     true,
     0},
    {"stale_reply_waiting_before_the_request",
     {{0, B3m::reply({9, 9})}},
     {{1, kReply}},
     kBudget,
     true,
     0},
    // What comes after a whole reply is left for the next purge.
    {"reply_twice", {}, {{1, joined(kReply, kReply)}}, kBudget, true, 0},
    {"noise_after_the_reply", {}, {{1, joined(kReply, {0xFF, 0x00, 0x07})}}, kBudget, true, 0},
    // Cut short: the rest comes, but after the budget.
    {"cut_after_the_size", {}, {{1, slice(kReply, 0, 1)}, {40, kRest}}, kBudget, false, Timeout},
    {"cut_before_the_checksum",
     {},
     {{1, slice(kReply, 0, 6)}, {40, slice(kReply, 6, 7)}},
     kBudget,
     false,
     Timeout},
    {"silence", {}, {}, kBudget, false, Timeout},
    // Around the deadline.
    {"last_byte_at_the_deadline",
     {},
     {{1, slice(kReply, 0, 6)}, {20, slice(kReply, 6, 7)}},
     kBudget,
     true,
     0},
    {"rest_just_after_the_deadline",
     {},
     {{1, slice(kReply, 0, 1)}, {20.5, kRest}},
     kBudget,
     false,
     Timeout},
    {"size_late_rest_in_the_last_millisecond",
     {},
     {{19.5, slice(kReply, 0, 1)}, {20.25, kRest}},
     kBudget,
     true,
     Timeout},
    {"size_late_rest_past_the_last_millisecond",
     {},
     {{19.5, slice(kReply, 0, 1)}, {20.75, kRest}},
     kBudget,
     false,
     Timeout},
    {"size_after_the_deadline", {}, {{20.25, kReply}}, kBudget, false, Timeout},
};

using B3mLineNoise = LineNoise<B3m>;

TEST_P(B3mLineNoise, ReadReportsAsItMustAndTheNextReadGetsItsOwnReply) {
  run_case();
}

INSTANTIATE_TEST_SUITE_P(Cases, B3mLineNoise, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoiseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
