// A forked child's exit, or its close of the port it inherited, leaves the
// parent's port exactly as it was (fork_host checks it from the parent).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class ForkedChild : public ::testing::TestWithParam<const char*> {};

TEST_P(ForkedChild, LeavesTheParentsPortAsItWas) {
  const char* argv[] = {FORK_HOST, GetParam(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, FORK_HOST, nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(ExitAndClose, ForkedChild,
                         ::testing::Values("exit", "close", "reused-pid"), [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

using Race = std::pair<const char*, const char*>;
class ForkedDuringACall : public ::testing::TestWithParam<Race> {};

// The environment, with the sanitizers' own work at each exit left out: the
// children's one-second bound is about the library. ThreadSanitizer makes
// every exit sleep a second, to catch races at exit; LeakSanitizer scans the
// whole heap the child copied from its parent, which took over a second on
// one busy core. The library's leaks are checked by the tests that run in one
// process, these among them.
std::vector<std::string> without_exit_work() {
  std::vector<std::string> env;
  bool asan = false, tsan = false;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) entry += ":detect_leaks=0", asan = true;
    if (entry.rfind("TSAN_OPTIONS=", 0) == 0) entry += ":atexit_sleep_ms=0", tsan = true;
    env.push_back(entry);
  }
  if (!asan) env.emplace_back("ASAN_OPTIONS=detect_leaks=0");
  if (!tsan) env.emplace_back("TSAN_OPTIONS=atexit_sleep_ms=0");
  return env;
}

// 40 rounds each; the host kills a child that has not ended within a second.
TEST_P(ForkedDuringACall, EveryChildEndsWithinASecond) {
  const char* argv[] = {FORK_RACE_HOST, GetParam().first, GetParam().second, nullptr};
  std::vector<std::string> env = without_exit_work();
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(
      posix_spawn(&pid, FORK_RACE_HOST, nullptr, nullptr, const_cast<char**>(argv), envp.data()),
      0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(ThreadsAndActions, ForkedDuringACall,
                         ::testing::Values(Race{"open-close", "exit"}, Race{"open-close", "close"},
                                           Race{"open-close", "open"}, Race{"read", "exit"},
                                           Race{"read", "close"}, Race{"read", "call"},
                                           Race{"read", "open"}),
                         [](const auto& info) {
                           std::string name =
                               std::string(info.param.first) + "_" + info.param.second;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
