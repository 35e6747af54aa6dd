// When the host's adapter lets the bytes its receiver has go: byte by byte, a
// UART's FIFO at its trigger level or after its quiet timeout, a USB
// adapter's packet when full or at its latency timer, which runs on whether
// or not there is anything to send.
#include "host_adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using servo_sim::Adapter;
using servo_sim::HandoverCause;
using servo_sim::HostAdapter;

constexpr double kCharNs = 10 * 1e9 / 115200;
constexpr double kMs = 1e6;

// Bytes arriving back to back, the first whole at `first_end_ns`.
struct Arrival {
  double first_end_ns;
  std::size_t count;
};

struct Expected {
  double at_ns;
  HandoverCause cause;
  std::size_t count;
  bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& r, std::ostream* os) {
  *os << r.count << " bytes at " << r.at_ns << " ns: " << servo_sim::cause_name(r.cause);
}

struct Case {
  std::string name;
  Adapter adapter;
  std::vector<Arrival> arrivals;
  std::vector<Expected> runs;
};

Adapter uart(std::size_t trigger, double timeout_chars) {
  return {.kind = Adapter::Kind::kUart, .fifo_trigger = trigger, .timeout_chars = timeout_chars};
}

Adapter usb(int latency_ms, std::size_t packet_bytes = 62) {
  return {.kind = Adapter::Kind::kUsb,
          .packet_bytes = packet_bytes,
          .latency = std::chrono::milliseconds(latency_ms)};
}

double end_of(const Arrival& a, std::size_t i) {
  return a.first_end_ns + static_cast<double>(i) * kCharNs;
}

const Arrival kReply{3.1 * kMs, 10};  // an RS word read's reply

const Case kCases[] = {
    {"UartTriggerThenTimeout",
     uart(8, 4),
     {kReply},
     {{end_of(kReply, 7), HandoverCause::kFifoTrigger, 8},
      {end_of(kReply, 9) + 4 * kCharNs, HandoverCause::kReceiveTimeout, 2}}},
    {"UartBelowTriggerWaitsForTheTimeout",
     uart(14, 4),
     {kReply},
     {{end_of(kReply, 9) + 4 * kCharNs, HandoverCause::kReceiveTimeout, 10}}},
    // A pause longer than the timeout inside the bytes ends a run there; a
    // shorter one does not.
    {"UartPauseLongerThanTheTimeout",
     uart(8, 4),
     {{1 * kMs, 3}, {1 * kMs + 2 * kCharNs + 6 * kCharNs, 3}},
     {{1 * kMs + 2 * kCharNs + 4 * kCharNs, HandoverCause::kReceiveTimeout, 3},
      {1 * kMs + 10 * kCharNs + 4 * kCharNs, HandoverCause::kReceiveTimeout, 3}}},
    {"UartPauseShorterThanTheTimeout",
     uart(8, 4),
     {{1 * kMs, 3}, {1 * kMs + 2 * kCharNs + 3 * kCharNs, 3}},
     {{1 * kMs + 7 * kCharNs + 4 * kCharNs, HandoverCause::kReceiveTimeout, 6}}},
    {"UsbAtTheLatencyTimer", usb(16), {kReply}, {{16 * kMs, HandoverCause::kLatencyTimer, 10}}},
    // Empty expiries keep the timer's beat: bytes after the first wait for
    // the second, not for 16 ms after they came.
    {"UsbTimerRunsOnWhileIdle",
     usb(16),
     {{17 * kMs, 10}},
     {{32 * kMs, HandoverCause::kLatencyTimer, 10}}},
    {"UsbOneMillisecondTimer",
     usb(1),
     {kReply},
     // The reply spans an expiry: what came by then goes then.
     {{4 * kMs, HandoverCause::kLatencyTimer, 10}}},
    {"UsbReplyAcrossAnExpiry",
     usb(1),
     {{0.5 * kMs, 10}},
     {{1 * kMs, HandoverCause::kLatencyTimer, 6}, {2 * kMs, HandoverCause::kLatencyTimer, 4}}},
    // A full packet goes at once and starts the timer again.
    {"UsbFullPacketsFirst",
     usb(16, 4),
     {kReply},
     {{end_of(kReply, 3), HandoverCause::kPacketFull, 4},
      {end_of(kReply, 7), HandoverCause::kPacketFull, 4},
      {end_of(kReply, 7) + 16 * kMs, HandoverCause::kLatencyTimer, 2}}},
};

class SimHostAdapter : public ::testing::TestWithParam<Case> {};

TEST_P(SimHostAdapter, HandsOverInRunsByItsRules) {
  const Case& c = GetParam();
  HostAdapter adapter(c.adapter);
  std::vector<Expected> runs;
  // The bus takes from the receiver and the adapter in turn, waking at the
  // earlier of the next byte and the next run; a run is never early.
  std::vector<std::pair<std::uint8_t, double>> bytes;
  for (const Arrival& a : c.arrivals) {
    for (std::size_t i = 0; i < a.count; ++i)
      bytes.emplace_back(static_cast<std::uint8_t>(bytes.size()), end_of(a, i));
  }
  std::size_t next_byte = 0;
  std::vector<std::uint8_t> handed;
  for (int step = 0; step < 1000; ++step) {
    const auto handover = adapter.next_handover(kCharNs);
    const bool byte_first =
        next_byte < bytes.size() && (!handover || bytes[next_byte].second <= *handover);
    if (!byte_first && !handover) break;
    const double now = byte_first ? bytes[next_byte].second : *handover;
    if (byte_first) {
      adapter.receive(std::vector<std::uint8_t>{bytes[next_byte].first},
                      std::vector<double>{bytes[next_byte].second});
      ++next_byte;
    }
    EXPECT_TRUE(adapter.take(now - 1, kCharNs).empty()) << "a run before its time";
    for (const auto& run : adapter.take(now, kCharNs)) {
      runs.push_back({run.at_ns, run.cause, run.bytes.size()});
      handed.insert(handed.end(), run.bytes.begin(), run.bytes.end());
    }
  }
  EXPECT_EQ(runs, c.runs);
  ASSERT_EQ(handed.size(), bytes.size());
  for (std::size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], i) << "out of order";
  EXPECT_FALSE(adapter.holding());
}

INSTANTIATE_TEST_SUITE_P(, SimHostAdapter, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(SimHostAdapterBytePaced, HandsOverWhatTheReceiverHasAtOnce) {
  HostAdapter adapter;
  adapter.receive(std::vector<std::uint8_t>{1, 2}, std::vector<double>{10, 20});
  ASSERT_TRUE(adapter.next_handover(kCharNs).has_value());
  EXPECT_EQ(*adapter.next_handover(kCharNs), 10);
  const auto runs = adapter.take(20, kCharNs);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].bytes, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_FALSE(adapter.next_handover(kCharNs).has_value());
}

}  // namespace
