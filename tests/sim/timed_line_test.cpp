// A timed line: every byte takes ten bits at the host's rate in both
// directions, a reply starts only after the request is in and the servo's
// turnaround has passed, it reaches the host byte by byte, and the host's own
// bytes come back first where the line echoes.
#include <gtest/gtest.h>

#include <chrono>

#include "b3m_oracle.h"
#include "bus_rig.h"
#include "rs_oracle.h"

namespace {

using servo_sim::Line;
using servo_sim::Protocol;
using Clock = std::chrono::steady_clock;

constexpr Line kTimed{.instant = false};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// RS servo 1 is asked for `length` bytes from address 0.
Bytes rs_read(std::uint8_t length) {
  return oracle::rs::command_packet(1, 0x0F, {0x00, length, 0x00});
}

TEST(SimTimedLine, ReplyTakesItsLineTimeAndComesByteByByte) {
  BusRig rig(Protocol::kRs, {1}, kTimed);
  ASSERT_TRUE(rig.host->set_rate(B9600));
  // 8 request bytes and 48 reply bytes at 9600 baud: 58 ms on the line.
  const Bytes request = rs_read(40);
  constexpr std::size_t kReplyBytes = 48;
  const double line_ms = static_cast<double>(request.size() + kReplyBytes) * 10 * 1000.0 / 9600;

  const auto start = Clock::now();
  rig.host->send(request);
  // The first byte of the reply cannot come before the request is out and
  // one reply byte has followed it; the rest is still on its way then.
  const Bytes first = rig.host->receive_some(kReplyWaitMs);
  const double first_ms = ms_since(start);
  Bytes all = first;
  while (all.size() < kReplyBytes) {
    const Bytes more = rig.host->receive_some(kReplyWaitMs);
    if (more.empty()) break;
    all.insert(all.end(), more.begin(), more.end());
  }
  const double whole_ms = ms_since(start);

  ASSERT_FALSE(first.empty());
  EXPECT_EQ(all.size(), kReplyBytes);
  EXPECT_GE(first_ms, (request.size() + 1) * 10 * 1000.0 / 9600);
  EXPECT_LT(first.size(), kReplyBytes / 2) << "the reply came in one piece";
  EXPECT_GE(whole_ms, line_ms);
  EXPECT_LT(whole_ms, 2 * line_ms);
}

TEST(SimTimedLine, TurnaroundComesBetweenRequestAndReply) {
  Line slow = kTimed;
  slow.turnaround = std::chrono::milliseconds(80);
  BusRig rig(Protocol::kB3m, {0}, slow);
  ASSERT_TRUE(rig.host->set_rate(B1000000));
  const auto start = Clock::now();
  rig.host->send(oracle::b3m::command_packet(0x03, 0, {0x00, 0x01}));
  EXPECT_EQ(rig.host->receive(6, kReplyWaitMs).size(), 6u);
  EXPECT_GE(ms_since(start) - 50, 80 - 1);
}

class SimEcho : public ::testing::TestWithParam<bool> {};

TEST_P(SimEcho, HostHearsItsOwnBytesBeforeTheReply) {
  Line line{.instant = GetParam(), .echo = true};
  BusRig rig(Protocol::kRs, {1}, line);
  ASSERT_TRUE(rig.host->set_rate(B115200));
  rig.bus.set_memory(1, 0x2A, {0x34, 0x12});
  const Bytes request{0xFA, 0xAF, 0x01, 0x0F, 0x2A, 0x02, 0x00, 0x26};
  Bytes expected = request;
  const Bytes reply{0xFD, 0xDF, 0x01, 0x00, 0x2A, 0x02, 0x01, 0x34, 0x12, 0x0E};
  expected.insert(expected.end(), reply.begin(), reply.end());
  EXPECT_EQ(rig.ask(request, expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Lines, SimEcho, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Instant" : "Timed"; });

}  // namespace
