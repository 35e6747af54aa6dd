// Why an open failed, as a host reads it: errno after a null open, for each
// way a device can refuse, on real files and pseudo-terminals.
#include <errno.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform.h"
#include "port_ops.h"
#include "pseudo_terminal.h"
#include "registry.h"

namespace {

class OpenFailure : public ::testing::Test {
 protected:
  void SetUp() override { core::attach(); }
  void TearDown() override { core::detach(); }

  // errno right after the null open, whatever it was before.
  static int errno_of_open(const char* name, std::int32_t baud_rate) {
    errno = 0;
    ComPort* port = core::open_port(name, baud_rate);
    const int error = errno;
    EXPECT_EQ(port, nullptr) << name;
    if (port != nullptr) core::close_port(port);
    return error;
  }
};

TEST_F(OpenFailure, MissingDeviceIsNoSuchFile) {
  EXPECT_EQ(errno_of_open("/nonexistent", 115200), ENOENT);
}

TEST_F(OpenFailure, RegularFileIsNotATerminal) {
  char path[] = "/tmp/servo-open-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(errno_of_open(path, 115200), ENOTTY);
  EXPECT_EQ(errno_of_open("/dev/null", 115200), ENOTTY);
  unlink(path);
}

TEST_F(OpenFailure, DeviceHeldByAnotherOpenIsBusy) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  // Another holder this library does not know: its own open of the device.
  plat::Handle other = plat::kInvalidHandle;
  ASSERT_TRUE(plat::open_device(pty.path().c_str(), &other));
  EXPECT_EQ(errno_of_open(pty.path().c_str(), 115200), EBUSY);
  plat::close_device(other);
  ComPort* port = core::open_port(pty.path().c_str(), 115200);
  EXPECT_NE(port, nullptr);
  core::close_port(port);
}

TEST_F(OpenFailure, RefusedRateIsInvalidArgument) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  for (const std::int32_t rate : {0, -115200}) {
    SCOPED_TRACE(rate);
    EXPECT_EQ(errno_of_open(pty.path().c_str(), rate), EINVAL);
  }
  // The refusal left the device free.
  ComPort* port = core::open_port(pty.path().c_str(), 115200);
  EXPECT_NE(port, nullptr);
  core::close_port(port);
}

TEST_F(OpenFailure, NullNameIsInvalidArgument) {
  EXPECT_EQ(errno_of_open(nullptr, 115200), EINVAL);
}

}  // namespace
