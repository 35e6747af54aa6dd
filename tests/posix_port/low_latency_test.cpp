// Open asks a serial driver for low-latency mode; close gives the device back
// as it was found. Pseudo-terminals have no such mode and the serial ports of
// a test machine may be its console, so this runs only on a device named in
// SERVO_TEST_SERIAL_DEVICE (a USB adapter or UART nobody else uses). On a
// USB adapter whose driver has a latency timer (ftdi_sio), the mode is that
// timer at 1 ms, and close puts back the timer that was found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "port_ops.h"
#include "registry.h"

namespace {

// The driver's flags, read through an open of our own (root passes the
// exclusive open; the library's lock is advisory).
bool low_latency(const char* device, bool* on) {
  const int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  serial_struct serial;
  const bool ok = ioctl(fd, TIOCGSERIAL, &serial) == 0;
  close(fd);
  *on = (serial.flags & ASYNC_LOW_LATENCY) != 0;
  return ok;
}

// The adapter's latency timer in milliseconds, from sysfs; empty where the
// driver has none.
std::string latency_timer(const char* device) {
  std::error_code error;
  const auto real = std::filesystem::canonical(device, error);
  if (error) return {};
  std::ifstream in("/sys/class/tty/" + real.filename().string() + "/device/latency_timer");
  std::string value;
  in >> value;
  return value;
}

TEST(LowLatency, IsOnWhileOpenAndAsFoundAfterClose) {
  const char* device = std::getenv("SERVO_TEST_SERIAL_DEVICE");
  if (device == nullptr) GTEST_SKIP() << "no SERVO_TEST_SERIAL_DEVICE given";
  bool before = false;
  if (!low_latency(device, &before)) GTEST_SKIP() << device << " has no low-latency setting";
  if (before) GTEST_SKIP() << device << " is in low-latency mode already: nothing to restore";

  const std::string timer_before = latency_timer(device);

  core::attach();
  ComPort* port = core::open_port(device, 115200);
  ASSERT_NE(port, nullptr);
  bool during = false;
  ASSERT_TRUE(low_latency(device, &during));
  EXPECT_TRUE(during);
  const std::string timer_during = latency_timer(device);
  EXPECT_TRUE(core::close_port(port));
  bool after = true;
  ASSERT_TRUE(low_latency(device, &after));
  EXPECT_FALSE(after);
  if (!timer_before.empty()) {
    const std::string timer_after = latency_timer(device);
    std::cout << device << ": latency_timer " << timer_before << " before open, " << timer_during
              << " while open, " << timer_after << " after close\n";
    EXPECT_EQ(timer_during, "1");
    EXPECT_EQ(timer_after, timer_before);
  }
  core::detach();
}

}  // namespace
