// The process exits while host threads are inside library calls: at once,
// with status 0 and nothing reported by the sanitizers it runs under (the
// asan and tsan presets build the hosts and the libraries with them). Hosts
// that load the library with dlopen() and hosts linked against it meet
// different orders of teardown at exit; both must end cleanly.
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
  const char* prefix;
  const char* mode;
  // Linked against the library; else the dlopen() host loads `library`.
  const char* linked_host;
  const char* library;
};

std::string name_of(const Case& c) {
  return std::string(c.linked_host != nullptr ? "linked_" : "loaded_") + c.prefix + "_" + c.mode;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << name_of(c);
}

class ProcessExit : public ::testing::TestWithParam<Case> {};

TEST_P(ProcessExit, EndsAtOnceAndCleanlyWithThreadsInsideCalls) {
  const Case& c = GetParam();
  const std::string errors = testing::TempDir() + "exit_host_" + name_of(c) + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const char* loaded[] = {EXIT_HOST, c.library, c.prefix, c.mode, nullptr};
  const char* linked[] = {c.linked_host, c.mode, nullptr};
  const char* const* argv = c.linked_host != nullptr ? linked : loaded;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ), 0);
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

INSTANTIATE_TEST_SUITE_P(EachLibraryAndLoading, ProcessExit,
                         ::testing::Values(Case{"RS", "blocked", nullptr, KOVENT_LIBRARY},
                                           Case{"RS", "busy", nullptr, KOVENT_LIBRARY},
                                           Case{"B3M", "blocked", nullptr, DUNMERE_LIBRARY},
                                           Case{"B3M", "busy", nullptr, DUNMERE_LIBRARY},
                                           Case{"RS", "blocked", LINKED_EXIT_HOST_KOVENT, nullptr},
                                           Case{"RS", "busy", LINKED_EXIT_HOST_KOVENT, nullptr},
                                           Case{"B3M", "blocked", LINKED_EXIT_HOST_DUNMERE,
                                                nullptr},
                                           Case{"B3M", "busy", LINKED_EXIT_HOST_DUNMERE, nullptr}),
                         [](const auto& info) { return name_of(info.param); });

}  // namespace
