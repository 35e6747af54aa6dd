// Each kind of open failure in words, with the hint a user acts on.
#include "open_failure.h"
#include "terminal_device.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

std::string describe(const std::string& device, std::uint32_t error, std::int32_t baud = 115200) {
  char out[512];
  return open_failure_describe(device.c_str(), baud, error, out, sizeof out);
}

// The OS errors the shared table names: errno by name on this system.
std::uint32_t os_error(const Json& error) {
  static const std::map<std::string, int> kByName = {
      {"EACCES", EACCES}, {"EPERM", EPERM}, {"EBUSY", EBUSY},   {"EWOULDBLOCK", EWOULDBLOCK},
      {"ENOENT", ENOENT}, {"ENXIO", ENXIO}, {"ENODEV", ENODEV}, {"ENOTTY", ENOTTY},
      {"EINVAL", EINVAL}, {"EIO", EIO},
  };
  if (error.is_number()) return error.get<std::uint32_t>();
  return static_cast<std::uint32_t>(kByName.at(error.get<std::string>()));
}

// The cases of this system in tests/cases/open_failures.json, which the
// Python package's tests run too.
std::vector<Json> shared_cases(const char* key) {
  std::ifstream in(std::string(CASES_DIR) + "/open_failures.json");
  const Json table = Json::parse(in);
  std::vector<Json> cases;
  for (const Json& c : table.at(key)) {
    if (c["system"] == "linux") cases.push_back(c);
  }
  return cases;
}

TEST(OpenFailureKind, EachErrorItsKey) {
  for (const Json& c : shared_cases("kinds")) {
    EXPECT_STREQ(open_failure_kind(c["device"].get<std::string>().c_str(), os_error(c["error"])),
                 c["kind"].get<std::string>().c_str())
        << c.dump();
  }
}

TEST(OpenFailureDescribe, EachKindInWords) {
  for (const Json& c : shared_cases("texts")) {
    const std::string text = describe(c["device"].get<std::string>(), os_error(c["error"]),
                                      c["baud"].get<std::int32_t>());
    if (c.contains("says")) {
      EXPECT_EQ(text, c["says"].get<std::string>()) << c.dump();
    }
    if (c.contains("starts")) {
      EXPECT_EQ(text.rfind(c["starts"].get<std::string>(), 0), 0u) << text;
    }
    if (c.contains("lacks")) {
      EXPECT_EQ(text.find(c["lacks"].get<std::string>()), std::string::npos) << text;
    }
  }
}

// /proc/tty/drivers as this kind of machine has it.
constexpr const char* kDrivers =
    "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
    "serial_8250          /dev/ttyS       4      64 serial\n"
    "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
    "usbserial            /dev/ttyUSB   188 0-511 serial\n"
    "unknown              /dev/tty        4 1-63 console\n";

TEST(TerminalDevice, ListedByMajorAndMinorRange) {
  const struct {
    unsigned major, minor;
    int listed;
  } cases[] = {{5, 0, 1},   {5, 1, 0},   {4, 64, 1},    {4, 65, 0}, {4, 63, 1},
               {136, 7, 1}, {188, 0, 1}, {188, 512, 0}, {1, 8, 0},  {1, 3, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_device_listed(kDrivers, c.major, c.minor), c.listed)
        << c.major << ":" << c.minor;
  }
  EXPECT_EQ(terminal_device_listed("", 4, 64), 0);
}

// A terminal whose driver refuses the rate answers EINVAL, and so does
// /dev/random, which is no terminal at all.
TEST(OpenFailureKind, InvalidArgumentFromACharacterDeviceThatIsNoTerminal) {
  if (access("/proc/tty/drivers", R_OK) != 0) GTEST_SKIP() << "no /proc/tty/drivers here";
  int master = -1, slave = -1;
  char pty[128];
  ASSERT_EQ(openpty(&master, &slave, pty, nullptr, nullptr), 0);
  EXPECT_STREQ(open_failure_kind(pty, EINVAL), "rate_refused");
  EXPECT_EQ(describe(pty, EINVAL, 12345),
            std::string("cannot open ") + pty +
                ": the driver refused the rate of 12345 baud; try another rate.");
  close(slave);
  close(master);
  EXPECT_STREQ(open_failure_kind("/dev/random", EINVAL), "not_a_serial_device");
  EXPECT_EQ(describe("/dev/random", EINVAL),
            "cannot open /dev/random: not a serial device: it takes no serial line settings.");
  // Errors that say something of their own keep it.
  EXPECT_STREQ(open_failure_kind("/dev/random", EACCES), "permission_denied");
  EXPECT_STREQ(open_failure_kind("/dev/random", EBUSY), "busy");
}

TEST(OpenFailureDescribe, LastErrorIsErrno) {
  errno = ENOTTY;
  EXPECT_EQ(open_failure_last_error(), static_cast<std::uint32_t>(ENOTTY));
}

TEST(OpenFailureDescribe, AlwaysTerminatedAndCut) {
  char out[16];
  std::memset(out, 'x', sizeof out);
  open_failure_describe("/dev/ttyUSB0", 115200, ENOENT, out, sizeof out);
  EXPECT_EQ(std::string(out), std::string("cannot open /de"));
  out[0] = 'x';
  open_failure_describe("/dev/ttyUSB0", 115200, ENOENT, out, 1);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(open_failure_describe("/dev/ttyUSB0", 115200, ENOENT, nullptr, 10), nullptr);
}

// The libraries refuse a null name with EINVAL, which is no refused rate.
TEST(OpenFailureDescribe, NoDeviceNameIsSaidSo) {
  char out[64];
  EXPECT_STREQ(open_failure_describe(nullptr, 115200, EINVAL, out, sizeof out),
               "cannot open a port: no device name was given.");
}

// A file standing in for a device, of a given group, that this process may
// not open.
class PermissionDenied : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("open-failure-" + std::to_string(getpid()));
    int fd = open(path_.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  void TearDown() override { std::filesystem::remove(path_); }

  static bool holds(gid_t gid) {
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i) {
      if (groups[i] == gid) return true;
    }
    return getegid() == gid;
  }

  std::filesystem::path path_;
};

TEST_F(PermissionDenied, NotInTheGroupSaysWhichAndTheCommand) {
  // dialout where it exists and this process is not in it, else any group
  // this process is not in.
  const group* dialout = getgrnam("dialout");
  gid_t gid = dialout && !holds(dialout->gr_gid) ? dialout->gr_gid : 0;
  for (gid_t g = 60000; gid == 0 && g > 50000; --g) {
    if (!holds(g)) gid = g;
  }
  if (chown(path_.c_str(), static_cast<uid_t>(-1), gid) != 0) GTEST_SKIP() << "cannot chown";
  // As a serial adapter's node is: read and write for its group.
  ASSERT_EQ(chmod(path_.c_str(), 0660), 0);
  const group* g = getgrgid(gid);
  const std::string name = g ? g->gr_name : std::to_string(gid);
  const std::string text = describe(path_, EACCES);
  EXPECT_NE(text.find("permission denied"), std::string::npos) << text;
  EXPECT_NE(text.find("you are not in the " + name + " group"), std::string::npos) << text;
  EXPECT_NE(text.find("`sudo usermod -aG " + name + " $USER`, then log out and in again"),
            std::string::npos)
      << text;
}

// Where the group may not read and write the device, or the group is root's,
// joining it is no answer: no usermod line is offered.
TEST_F(PermissionDenied, NoGroupToJoinOffersNoUsermod) {
  struct Case {
    gid_t gid;
    mode_t mode;
    const char* says;
  };
  const Case cases[] = {
      {getegid(), 0600, "its mode 0600 lets only its owner"},
      {0, 0660, "it belongs to the group root, which no user should be put in"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chown(path_.c_str(), static_cast<uid_t>(-1), c.gid), 0);
    ASSERT_EQ(chmod(path_.c_str(), c.mode), 0);
    const std::string text = describe(path_, EACCES);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    EXPECT_NE(text.find("udev rule"), std::string::npos) << text;
    EXPECT_EQ(text.find("usermod"), std::string::npos) << text;
  }
}

TEST_F(PermissionDenied, UnknownDeviceNamesDialout) {
  const std::string text = describe("/nonexistent/tty", EACCES);
  EXPECT_NE(text.find("sudo usermod -aG dialout $USER"), std::string::npos) << text;
}

// A child process holding a pseudo-terminal open under a name of its own.
class HeldDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[128];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    device_ = name;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      prctl(PR_SET_NAME, "pty-holder");
      const int fd = open(device_.c_str(), O_RDWR | O_NOCTTY);
      const char byte = fd >= 0 ? 1 : 0;
      (void)!write(ready[1], &byte, 1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(byte, 1);
    // The parent's own descriptors must not count as the holder.
    close(slave_);
    slave_ = -1;
  }
  void TearDown() override {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (slave_ >= 0) close(slave_);
    close(master_);
    if (!link_.empty()) std::filesystem::remove(link_);
  }

  int master_ = -1, slave_ = -1;
  pid_t child_ = -1;
  std::string device_;
  std::filesystem::path link_;
};

TEST_F(HeldDevice, NamesTheProcessFromProc) {
  const std::string text = describe(device_, EBUSY);
  EXPECT_EQ(text.rfind("cannot open " + device_ + ": in use: another program holds it:", 0), 0u)
      << text;
  EXPECT_NE(text.find("pty-holder (pid " + std::to_string(child_) + ")"), std::string::npos)
      << text;
}

TEST_F(HeldDevice, FoundThroughAnotherNameOfTheDevice) {
  // As a /dev/serial/by-id link names the same device as its kernel name.
  link_ = std::filesystem::temp_directory_path() / ("by-id-" + std::to_string(getpid()));
  std::filesystem::create_symlink(device_, link_);
  const std::string text = describe(link_, EBUSY);
  EXPECT_NE(text.find("pty-holder (pid " + std::to_string(child_) + ")"), std::string::npos)
      << text;
}

TEST_F(HeldDevice, ThisProgramIsNamedAsSuch) {
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  child_ = -1;
  slave_ = open(device_.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave_, 0);
  const std::string text = describe(device_, EBUSY);
  EXPECT_NE(text.find("(pid " + std::to_string(getpid()) + ", this program)"), std::string::npos)
      << text;
}

TEST_F(HeldDevice, NoHolderSeenSaysSo) {
  kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  child_ = -1;
  const std::string text = describe(device_, EBUSY);
  EXPECT_NE(
      text.find("which one could not be seen from /proc (try `sudo fuser -v " + device_ + "`)"),
      std::string::npos)
      << text;
}

}  // namespace
