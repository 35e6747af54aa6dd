// The host's adapter on a running bus: a USB adapter's latency timer sets the
// pace of request and reply, a UART's FIFO holds the reply's tail for its
// timeout, and each run handed over is told with its cause, on the timer's
// beat; byte by byte, nothing is told and nothing waits.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "bus_rig.h"
#include "rs_oracle.h"

namespace {

using servo_sim::Adapter;
using servo_sim::HandoverCause;
using servo_sim::Line;
using servo_sim::Protocol;
using Clock = std::chrono::steady_clock;

constexpr auto kLatency = std::chrono::milliseconds(16);
constexpr Line kBytePaced{.instant = false};
constexpr Line kUsb{.instant = false,
                    .adapter = {.kind = Adapter::Kind::kUsb, .latency = kLatency}};

const Bytes kWordRead = oracle::rs::command_packet(1, 0x0F, {0x2A, 0x02, 0x00});
constexpr std::size_t kReplyBytes = 10;
constexpr int kReads = 5;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A word read that ends with the reply's last byte, as a host's does (the
// rig's receive waits on for bytes beyond what was expected).
std::size_t word_read(const HostLine& host) {
  host.send(kWordRead);
  std::size_t got = 0;
  while (got < kReplyBytes) {
    const Bytes some = host.receive_some(kReplyWaitMs);
    if (some.empty()) break;
    got += some.size();
  }
  return got;
}

// kReads word reads one after the other, after one that finds the beat.
double reads_ms(const HostLine& host) {
  EXPECT_EQ(word_read(host), kReplyBytes);
  const auto start = Clock::now();
  for (int i = 0; i < kReads; ++i) EXPECT_EQ(word_read(host), kReplyBytes);
  return ms_since(start);
}

TEST(SimAdapterLine, LatencyTimerSetsThePaceOfWordReads) {
  const double timer_ms = std::chrono::duration<double, std::milli>(kLatency).count();
  BusRig usb(Protocol::kRs, {1}, kUsb);
  ASSERT_TRUE(usb.host->set_rate(B115200));
  // Each reply waits for the timer's next expiry after its request: one
  // period a read, less the little the first request came after its beat.
  const double usb_ms = reads_ms(*usb.host);
  EXPECT_GE(usb_ms, (kReads - 1) * timer_ms);
  EXPECT_LT(usb_ms, 2 * kReads * timer_ms);

  // Byte by byte, a read takes its 18 bytes and the turnaround: under 2 ms.
  BusRig paced(Protocol::kRs, {1}, kBytePaced);
  ASSERT_TRUE(paced.host->set_rate(B115200));
  EXPECT_LT(reads_ms(*paced.host), (kReads - 1) * timer_ms);
}

TEST(SimAdapterLine, FifoHoldsTheReplysTailForItsTimeout) {
  // 20 character times at 9600 baud: about 21 ms after the reply's last byte.
  Line line = kBytePaced;
  line.adapter = {.kind = Adapter::Kind::kUart, .fifo_trigger = 8, .timeout_chars = 20};
  BusRig rig(Protocol::kRs, {1}, line);
  ASSERT_TRUE(rig.host->set_rate(B9600));
  const double char_ms = 10 * 1000.0 / 9600;
  const auto start = Clock::now();
  EXPECT_EQ(word_read(*rig.host), kReplyBytes);
  const double whole_ms = ms_since(start);
  const double line_ms = static_cast<double>(kWordRead.size() + kReplyBytes) * char_ms;
  EXPECT_GE(whole_ms, line_ms + 20 * char_ms - 1);
  EXPECT_LT(whole_ms, 2 * (line_ms + 20 * char_ms));
}

struct Told {
  std::size_t bytes;
  HandoverCause cause;
  Clock::time_point at;
};

std::vector<Told> handovers_of(const Line& line) {
  std::mutex lock;
  std::vector<Told> told;
  {
    servo_sim::Bus bus(Protocol::kRs);
    bus.add_servo(1);
    bus.set_line(line);
    bus.set_handover_watch([&](std::size_t bytes, HandoverCause cause, Clock::time_point at) {
      std::lock_guard guard(lock);
      told.push_back({bytes, cause, at});
    });
    bus.start();
    HostLine host(bus.device_path());
    EXPECT_TRUE(host.set_rate(B115200));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(word_read(host), kReplyBytes);
    bus.stop();
  }
  return told;
}

TEST(SimAdapterLine, EachRunIsToldWithItsCauseOnTheTimersBeat) {
  const std::vector<Told> told = handovers_of(kUsb);
  ASSERT_EQ(told.size(), 3u);
  for (const Told& t : told) {
    EXPECT_EQ(t.bytes, kReplyBytes);
    EXPECT_EQ(t.cause, HandoverCause::kLatencyTimer);
  }
  // The times are the adapter's own: whole periods of its timer apart,
  // however late the bus's thread woke to carry them out.
  for (std::size_t i = 1; i < told.size(); ++i) {
    const auto apart = told[i].at - told[i - 1].at;
    EXPECT_GE(apart, kLatency);
    const auto off_beat = apart % kLatency;
    EXPECT_TRUE(off_beat < std::chrono::microseconds(1) ||
                kLatency - off_beat < std::chrono::microseconds(1))
        << std::chrono::duration<double, std::micro>(apart).count() << " us apart";
  }
  EXPECT_TRUE(handovers_of(kBytePaced).empty()) << "single bytes are not told";
}

}  // namespace
