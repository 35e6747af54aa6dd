// The device's side never waits for the host: a device that talks without
// end, a host that never reads, a host that opens late. A pseudo-terminal of
// the test's own stands for the device, so that it can send anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_device.h"
#include "tap_process.h"

namespace tap_test {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Bytes that begin no packet of either protocol.
Bytes noise(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0x11 * (i % 4));
  return bytes;
}

// What a host that opens the tap's line reads there, without waiting.
std::size_t read_waiting(int fd) {
  std::size_t total = 0;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) total += static_cast<std::size_t>(n);
  return total;
}

int open_host(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

long rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Runs `send` on a thread of its own while the tap's output is collected, so
// that the tap never waits on a full pipe of trace.
bool while_collecting(TapProcess& tap, const std::function<bool()>& send) {
  std::atomic<bool> done{false};
  bool ok = false;
  std::thread sender([&] {
    ok = send();
    done = true;
  });
  while (!done) tap.collect_for(20ms);
  sender.join();
  return ok;
}

// A tap in front of the test's own device.
class TapFlowTest : public ::testing::Test {
 protected:
  FakeDevice device;
  TapProcess tap{{"--device", device.path(), "--protocol", "rs"}};
};

TEST_F(TapFlowTest, EndlessNoiseIsShownAsItComesAndTheTapsMemoryStaysFlat) {
  const std::string host_path = tap.first_line();
  ASSERT_FALSE(host_path.empty()) << tap.errors();
  const int host = open_host(host_path);
  ASSERT_GE(host, 0);
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      pollfd fd{host, POLLIN, 0};
      if (poll(&fd, 1, 50) > 0) read_waiting(host);
    }
  });

  constexpr std::size_t kPiece = std::size_t{64} * 1024;
  constexpr int kPieces = 64;  // 4 MiB
  long rss_early = 0;
  long rss_late = 0;
  const bool sent = while_collecting(tap, [&] {
    for (int i = 0; i < kPieces; ++i) {
      if (!device.send(noise(kPiece))) return false;
      if (i == 4) rss_early = rss_kb(tap.pid());
    }
    rss_late = rss_kb(tap.pid());
    return true;
  });
  tap.collect_for(200ms);
  stop = true;
  reader.join();
  close(host);
  EXPECT_TRUE(sent) << "the tap stopped reading the device";
  // The trace came while the stream went on, not at the end: a line for
  // every 64 bytes.
  EXPECT_GE(tap.trace_lines().size(), kPieces * kPiece / 64 - 1);
  ASSERT_EQ(tap.end(), 0) << tap.errors();
  for (const std::string& line : tap.trace_lines()) {
    ASSERT_LT(line.size(), 300u) << line.substr(0, 300);
    // A loaded machine can leave the reader behind for a moment; the tap
    // then drops bytes for the host and says so, which is no fault here.
    if (line.find("bytes dropped") != std::string::npos) continue;
    ASSERT_NE(line.find("outside any packet"), std::string::npos) << line;
  }
  if (!kSanitized) {
    // Held without limit, 4 MiB of noise grew the tap by tens of MB.
    EXPECT_LT(rss_late - rss_early, 4 * 1024) << rss_early << " kB, then " << rss_late << " kB";
  }
}

struct AbsentHost {
  const char* name;
  bool opens_and_leaves;  // else no host opens while the device talks
};

void PrintTo(const AbsentHost& c, std::ostream* out) {
  *out << c.name;
}

class TapAbsentHostTest : public TapFlowTest, public ::testing::WithParamInterface<AbsentHost> {};

TEST_P(TapAbsentHostTest, TheDeviceIsReadAndAHostThatOpensLaterFindsNothingStale) {
  const std::string host_path = tap.first_line();
  ASSERT_FALSE(host_path.empty()) << tap.errors();
  const int early = GetParam().opens_and_leaves ? open_host(host_path) : -1;
  // Far more than the host's line holds.
  EXPECT_TRUE(while_collecting(tap, [&] { return device.send(noise(std::size_t{64} * 1024)); }))
      << "the tap stopped reading the device";
  if (early >= 0) close(early);
  tap.collect_for(100ms);
  const int late = open_host(host_path);
  ASSERT_GE(late, 0);
  tap.collect_for(200ms);
  EXPECT_EQ(read_waiting(late), 0u);
  close(late);
  ASSERT_EQ(tap.end(), 0) << tap.errors();
  EXPECT_NE(tap.output().find("bytes dropped: the host did not take them (65536 so far)"),
            std::string::npos)
      << tap.output().substr(tap.output().size() > 2000 ? tap.output().size() - 2000 : 0);
}

INSTANTIATE_TEST_SUITE_P(Hosts, TapAbsentHostTest,
                         ::testing::Values(AbsentHost{"none_opens", false},
                                           AbsentHost{"one_opens_and_leaves", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TapFlowTest, BytesTheHostLeavesUnreadAreKeptForASecondThenDropped) {
  const std::string host_path = tap.first_line();
  ASSERT_FALSE(host_path.empty()) << tap.errors();
  const int host = open_host(host_path);
  ASSERT_GE(host, 0);
  tap.collect_for(100ms);  // the tap has seen the host open
  ASSERT_TRUE(device.send(noise(4096)));
  // The tap keeps them for a second from when it read them: a host that
  // reads within that time has them all, however late a busy machine ran
  // the tap.
  std::size_t taken = 0;
  for (auto waited = 0ms; taken < 4096u && waited < 900ms; waited += 50ms) {
    tap.collect_for(50ms);
    taken += read_waiting(host);
  }
  EXPECT_EQ(taken, 4096u);
  ASSERT_TRUE(device.send(noise(4096)));
  tap.collect_for(1600ms);
  EXPECT_EQ(read_waiting(host), 0u);
  close(host);
  ASSERT_EQ(tap.end(), 0) << tap.errors();
  EXPECT_NE(tap.output().find("4096 bytes dropped: the host did not take them (4096 so far)"),
            std::string::npos)
      << tap.output();
}

}  // namespace
}  // namespace tap_test
