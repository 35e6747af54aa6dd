// The servo-sim command as a script uses it: start it, read the device from
// its first line, talk to a servo through the link, stop it with SIGTERM; and
// what it prints and how it exits when it starts no bus.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "bus_rig.h"
#include "rs_oracle.h"

namespace {

// The first line the program writes, or what came before it gave up.
std::string first_line(int fd, int ms) {
  std::string line;
  pollfd p{fd, POLLIN, 0};
  char c = 0;
  while (poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

struct Finished {
  int exit_code = -1;
  std::string out, err;
};

// Runs the program to its end with these arguments and standard input empty.
Finished run(std::vector<const char*> args) {
  args.insert(args.begin(), SERVO_SIM_PATH);
  args.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, SERVO_SIM_PATH, &actions, nullptr,
                                  const_cast<char**>(args.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  close(err[1]);
  Finished result;
  if (spawned == 0) {
    // Help is the longest output, a few kilobytes: it fits in the pipes, so
    // the program never blocks on them before it exits.
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.out.append(buf, n);
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) result.err.append(buf, n);
  }
  close(out[0]);
  close(err[0]);
  return result;
}

TEST(SimCommand, AnswersWithoutABusAndExitsAsScriptsExpect) {
  const Finished version = run({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "servo-sim " SERVO_SIM_VERSION "\n");

  const Finished help = run({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: servo-sim --protocol rs|b3m", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--version"), std::string::npos);

  const Finished wrong = run({"--protocol", "rs", "--id", "1", "--wobble"});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "servo-sim: unknown argument \"--wobble\"\nTry 'servo-sim --help'.\n");
}

// A servo-sim that runs until the test ends it.
struct Running {
  pid_t pid = 0;
  int out = -1;
  std::string device;

  explicit Running(std::vector<const char*> args) {
    args.insert(args.begin(), SERVO_SIM_PATH);
    args.push_back(nullptr);
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    if (posix_spawn(&pid, SERVO_SIM_PATH, &actions, nullptr, const_cast<char**>(args.data()),
                    environ) != 0) {
      pid = 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    out = pipe_ends[0];
    if (pid != 0) device = first_line(out, 5000);
  }
  ~Running() {
    if (pid != 0) stop();
    close(out);
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  // SIGTERM, and whether it then exited as it should.
  bool stop() {
    kill(pid, SIGTERM);
    int status = 0;
    const bool ended = waitpid(pid, &status, 0) == pid;
    pid = 0;
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

TEST(SimCommand, ServesUntilTerminated) {
  char dir_template[] = "/tmp/servo-sim-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string link = dir + "/bus";

  Running sim({"--protocol", "b3m", "--id", "0", "--id", "3", "--memory", "0:0x2C=0x10,0x27",
               "--fault", "3:status=4", "--baud", "1500000", "--link", link.c_str()});
  ASSERT_NE(sim.pid, 0);
  EXPECT_EQ(sim.device.rfind("/dev/pts/", 0), 0u) << sim.device;
  char target[PATH_MAX] = {};
  EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(std::string(target), sim.device);
  {
    HostLine host(link);
    ASSERT_TRUE(host.ok());
    host.send({0x07, 0x03, 0x80, 0x00, 0x2C, 0x02, 0xB8});
    EXPECT_EQ(host.receive(7, kReplyWaitMs), (Bytes{0x07, 0x83, 0x00, 0x00, 0x10, 0x27, 0xC1}));
    host.send({0x07, 0x03, 0x80, 0x03, 0x00, 0x00, 0x8D});
    EXPECT_EQ(host.receive(5, kReplyWaitMs), (Bytes{0x05, 0x83, 0x04, 0x03, 0x8F}));
  }

  EXPECT_TRUE(sim.stop());
  struct stat st {};
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link outlived the bus";
  rmdir(dir.c_str());
}

TEST(SimCommand, MovingServosStartFromTheirPresetsAndTick) {
  // Torque on and a goal of 90 degrees from the start, over the defaults.
  Running sim({"--protocol", "rs", "--id", "1", "--model", "moving", "--tick-ms", "10", "--memory",
               "1:0x20=1", "--memory", "1:0x22=0x84,0x03"});
  ASSERT_EQ(sim.device.rfind("/dev/pts/", 0), 0u) << sim.device;
  HostLine host(sim.device);
  ASSERT_TRUE(host.ok());
  // The first packet starts the clock; each after it moves the servo on by
  // 10 ms of its speed limit, six tenths of a degree.
  const Bytes read_position = oracle::rs::command_packet(1, 0x0F, {0x60, 2, 0});
  for (std::uint8_t tenths : {0, 6, 12}) {
    host.send(read_position);
    EXPECT_EQ(host.receive(10, kReplyWaitMs),
              oracle::rs::return_packet(1, 0x00, 0x60, {tenths, 0}));
  }
  host.send(oracle::rs::command_packet(1, 0x0F, {0x00, 3, 0}));
  EXPECT_EQ(host.receive(11, kReplyWaitMs),
            oracle::rs::return_packet(1, 0x00, 0x00, {0x53, 0x56, 0x01}))
      << "the virtual servo's identity";
}

}  // namespace
