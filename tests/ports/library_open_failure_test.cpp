// A failed RS_OpenPort explained as a host explains it: the error the library
// left, read at once, in words. Each case is one a new user meets: a device
// another process holds, a device whose group the user is not in, a device
// that is not there.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "kovent.h"
#include "open_failure.h"

namespace {

struct Failure {
  std::string kind, text;
};

Failure open_fails(const std::string& device) {
  ComPort* port = RS_OpenPort(device.c_str(), 115200);
  const std::uint32_t error = open_failure_last_error();
  if (port != nullptr) {
    RS_ClosePort(port);
    return {"opened", ""};
  }
  char text[512];
  return {open_failure_kind(device.c_str(), error),
          open_failure_describe(device.c_str(), 115200, error, text, sizeof text)};
}

// Runs `body` in a child process and returns what it wrote to the pipe.
template <class Body>
std::string in_child(Body body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    const std::string text = body();
    (void)!write(out[1], text.data(), text.size());
    _exit(0);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(out[0]);
  waitpid(child, nullptr, 0);
  return text;
}

class LibraryOpenFailure : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    device_ = name;
  }
  void TearDown() override {
    if (slave_ >= 0) close(slave_);
    close(master_);
  }
  int master_ = -1, slave_ = -1;
  std::string device_;
};

TEST_F(LibraryOpenFailure, HeldByAnotherProcessNamesIt) {
  // The holder alone has the device open, as when a terminal program has it.
  close(slave_);
  slave_ = -1;
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    close(ready[0]);
    close(done[1]);
    prctl(PR_SET_NAME, "servo-host");
    ComPort* port = RS_OpenPort(device_.c_str(), 115200);
    const char byte = port != nullptr ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    char wait = 0;
    (void)!read(done[0], &wait, 1);
    if (port != nullptr) RS_ClosePort(port);
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char byte = 0;
  const bool held = read(ready[0], &byte, 1) == 1 && byte == 1;
  const Failure failure = held ? open_fails(device_) : Failure{};
  // Closing the pipe lets the holder close its port and end, whatever happened.
  close(done[1]);
  close(ready[0]);
  waitpid(holder, nullptr, 0);
  ASSERT_TRUE(held) << "the holder could not open " << device_;

  EXPECT_EQ(failure.kind, "busy");
  EXPECT_NE(failure.text.find("in use: another program holds it: servo-host (pid " +
                              std::to_string(holder) + ")"),
            std::string::npos)
      << failure.text;
}

TEST_F(LibraryOpenFailure, UserNotInTheGroupIsToldWhatToDo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to open as another user";
  const group* dialout = getgrnam("dialout");
  if (dialout == nullptr) GTEST_SKIP() << "no dialout group";
  // As a serial adapter's node is: group dialout, read and write for it.
  ASSERT_EQ(chown(device_.c_str(), 0, dialout->gr_gid), 0);
  ASSERT_EQ(chmod(device_.c_str(), 0660), 0);
  const std::string seen = in_child([&] {
    // An ordinary user in no group but its own, as `runuser -u nobody` gives.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
      return std::string("could not drop privileges");
    }
    const Failure failure = open_fails(device_);
    return failure.kind + "|" + failure.text;
  });
  EXPECT_EQ(seen.rfind("permission_denied|cannot open " + device_ + ": permission denied", 0), 0u)
      << seen;
  EXPECT_NE(seen.find("you are not in the dialout group. Run `sudo usermod -aG dialout $USER`, "
                      "then log out and in again."),
            std::string::npos)
      << seen;
}

// Each driver answers the library's first terminal request in its own way
// (/dev/random with EINVAL, as a refused rate; /dev/null with ENOTTY); both
// are character devices that no terminal driver serves.
TEST(LibraryOpenFailureNotSerial, CharacterDevicesThatAreNoTerminalSaySo) {
  if (access("/proc/tty/drivers", R_OK) != 0) GTEST_SKIP() << "no /proc/tty/drivers here";
  for (const char* device : {"/dev/random", "/dev/null"}) {
    const Failure failure = open_fails(device);
    EXPECT_EQ(failure.kind, "not_a_serial_device") << device;
    EXPECT_EQ(failure.text, std::string("cannot open ") + device +
                                ": not a serial device: it takes no serial line settings.");
  }
}

TEST(LibraryOpenFailureMissing, NamesTheDeviceAndWhereToLook) {
  const Failure failure = open_fails("/dev/ttyUSB-not-here");
  EXPECT_EQ(failure.kind, "no_such_device");
  EXPECT_EQ(failure.text.rfind("cannot open /dev/ttyUSB-not-here: no such device. Is the adapter "
                               "plugged in? `rs-bus ports` or `b3m-bus ports` lists",
                               0),
            0u)
      << failure.text;
}

}  // namespace
