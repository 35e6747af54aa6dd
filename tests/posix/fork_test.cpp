// A forked child's exit, or its close of the port it inherited, leaves the
// parent's port exactly as it was (fork_host checks it from the parent).
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>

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

INSTANTIATE_TEST_SUITE_P(ExitAndClose, ForkedChild, ::testing::Values("exit", "close"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
