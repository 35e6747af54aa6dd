// The servo-sim command as a script uses it: start it, read the device from
// its first line, talk to a servo through the link, stop it with SIGTERM.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "bus_rig.h"

namespace {

// The first line the program writes, or what came before it gave up.
std::string first_line(int fd, int ms) {
  std::string line;
  // The timeout applies to each byte, not to the whole line. A timeout, end of file or read error
  // ends the loop with whatever has come so far.
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

TEST(SimCommand, ServesUntilTerminated) {
  char dir_template[] = "/tmp/servo-sim-test-XXXXXX";
  // mkdtemp fills in the template in place, so the path is copied only afterwards.
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string link = dir + "/bus";

  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const char* argv[] = {SERVO_SIM_PATH,
                        "--protocol",
                        "b3m",
                        "--id",
                        "0",
                        "--id",
                        "3",
                        "--memory",
                        "0:0x2C=0x10,0x27",
                        "--fault",
                        "3:status=4",
                        "--baud",
                        "1500000",
                        "--link",
                        link.c_str(),
                        nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, SERVO_SIM_PATH, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, a child that dies early gives end of file at
  // once instead of a five-second wait.
  close(out[1]);

  const std::string device = first_line(out[0], 5000);
  EXPECT_EQ(device.rfind("/dev/pts/", 0), 0u) << device;
  char target[PATH_MAX] = {};
  // readlink adds no terminator; the zeroed buffer and the spare byte supply it.
  EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), device);
  {
    HostLine host(link);
    ASSERT_TRUE(host.ok());
    // Reads two bytes at 0x2C from servo 0 and expects the preset 0x10, 0x27. The last byte is the
    // low byte of the sum of the others: 07+03+80+00+2C+02 = B8.
    host.send({0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8});
    EXPECT_EQ(host.receive(7, kReplyWaitMs), (Bytes{0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1}));
    host.send({0x07, 0x03, 0x80, 0x03, 0x00, 0x00, 0x8D});
    // Servo 3 answers with status 4 from its fault, and without data.
    EXPECT_EQ(host.receive(5, kReplyWaitMs), (Bytes{0x05, 0x83, 0x04, 0x03, 0x8F}));
  }

  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st {};
  // lstat looks at the link itself; stat would also fail on a link left dangling, and the test
  // would pass wrongly.
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived the bus";
  close(out[0]);
  rmdir(dir.c_str());
}

}  // namespace
