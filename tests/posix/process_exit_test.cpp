// The process exits while host threads are inside library calls: at once,
// with status 0 and nothing reported by the sanitizers it runs under (the
// asan and tsan presets build the host and the libraries with them).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Case {
  const char* library;
  const char* prefix;
  const char* mode;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.prefix << " " << c.mode;
}

class ProcessExit : public ::testing::TestWithParam<Case> {};

TEST_P(ProcessExit, EndsAtOnceAndCleanlyWithThreadsInsideCalls) {
  const std::string errors =
      testing::TempDir() + "exit_host_" + GetParam().prefix + "_" + GetParam().mode + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* argv[] = {EXIT_HOST, GetParam().library, GetParam().prefix, GetParam().mode, nullptr};
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(posix_spawn(&pid, EXIT_HOST, &actions, nullptr, const_cast<char**>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The blocked receive has a budget of 5 s: an exit that waited for it, or
  // hung, takes that long or more.
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(15)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::stringstream report;
  report << std::ifstream(errors).rdbuf();
  ASSERT_EQ(done, pid) << "still running after 15 s\n" << report.str();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n"
                                                             << report.str();
  // Well before the blocked receive's 5 s, with room for a sanitizer's slow
  // start and a busy machine.
  EXPECT_LT(seconds, 4.0);
  // A sanitizer's report may be cut short by the exit itself, status 0 and
  // all: any output at all is one.
  EXPECT_EQ(report.str(), "");
}

INSTANTIATE_TEST_SUITE_P(EachLibrary, ProcessExit,
                         ::testing::Values(Case{KOVENT_LIBRARY, "RS", "blocked"},
                                           Case{KOVENT_LIBRARY, "RS", "busy"},
                                           Case{DUNMERE_LIBRARY, "B3M", "blocked"},
                                           Case{DUNMERE_LIBRARY, "B3M", "busy"}),
                         [](const auto& info) {
                           return std::string(info.param.prefix) + "_" + info.param.mode;
                         });

}  // namespace
