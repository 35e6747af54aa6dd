// A packet that awaits no answer (a broadcast write), written just before the
// port is closed or its rate changed: write() returns once the tty holds the
// bytes, not once they are sent, and the output flush of the close or the
// rate change must not drop them. Nor may a device that has gone hold the
// close up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "frame_write.h"
#include "lock_guard.h"
#include "port_ops.h"
#include "pseudo_terminal.h"
#include "purge_masks.h"
#include "registry.h"

namespace {

// A broadcast write packet's shape; the far end only counts bytes.
std::vector<std::uint8_t> packet(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
  return bytes;
}

bool send(ComPort* port, const std::vector<std::uint8_t>& bytes) {
  core::LockGuard lock(port->packet_lock);
  core::Status status(nullptr);
  return core::write_frame(*port, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                           core::kPurgeInput, status);
}

enum class After { kClose, kRateChange };

class WrittenBytes : public ::testing::TestWithParam<After> {
 protected:
  void SetUp() override { core::attach(); }
  void TearDown() override { core::detach(); }
};

// Lost in about a third of the rounds when the flush came at once.
TEST_P(WrittenBytes, ReachTheFarEndThroughTheFlushThatFollows) {
  const std::vector<std::uint8_t> sent = packet(16);
  for (int round = 0; round < 20; ++round) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ComPort* port = core::open_port(pty.path().c_str(), 9600);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(send(port, sent));
    if (GetParam() == After::kClose) {
      ASSERT_TRUE(core::close_port(port));
    } else {
      ASSERT_TRUE(core::change_baud_rate(port, 115200));
    }
    EXPECT_EQ(pty.receive(500), sent) << "round " << round;
    if (GetParam() == After::kRateChange) {
      ASSERT_TRUE(core::close_port(port));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CloseAndRateChange, WrittenBytes,
                         ::testing::Values(After::kClose, After::kRateChange),
                         [](const auto& info) {
                           return info.param == After::kClose ? "Close" : "RateChange";
                         });

TEST(WrittenBytesOnAVanishedDevice, DoNotHoldTheCloseUp) {
  core::attach();
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ComPort* port = core::open_port(pty.path().c_str(), 9600);
  ASSERT_NE(port, nullptr);
  // 180 bytes are about 190 ms of line time at 9600 baud.
  ASSERT_TRUE(send(port, packet(180)));
  pty.close_master();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(core::close_port(port));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(95));
  core::detach();
}

}  // namespace
