// The purge before every send asks the driver how much input it holds and
// flushes only when there is some: on a quiet line a send makes no flush.
// Counted with strace, on this very program running the worker case below.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform.h"
#include "pseudo_terminal.h"

namespace {

constexpr int kQuietPurges = 20;

// Run only under strace by the case after it: purges as the two protocols'
// sends make them on a quiet line, then one with input waiting, one with
// input read ahead, and one of the output.
TEST(PurgeWorker, DISABLED_PurgesOnAQuietLineThenWithInput) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  plat::Handle h = plat::kInvalidHandle;
  ASSERT_TRUE(plat::open_device(pty.path().c_str(), &h));
  for (int i = 0; i < kQuietPurges; ++i) ASSERT_TRUE(plat::purge(h, i % 2 ? 0x000A : 0x0008));

  pty.send({1, 2, 3});
  usleep(20000);
  ASSERT_TRUE(plat::purge(h, 0x0008));  // input waiting in the driver
  pty.send({4, 5, 6});
  usleep(20000);
  ASSERT_TRUE(plat::set_timeouts(h, {0, 0, 100, 0, 0}));
  std::uint8_t in[1];
  std::uint32_t got = 0;
  ASSERT_TRUE(plat::read(h, in, 1, &got));  // the rest is read ahead
  ASSERT_TRUE(plat::purge(h, 0x0008));
  ASSERT_TRUE(plat::purge(h, 0x0004));  // the output is always flushed
  plat::close_device(h);
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

TEST(PurgeBeforeSend, FlushesOnlyWhenThereIsInput) {
  if (std::system("strace -V > /dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  const std::string trace = testing::TempDir() + "purge_ioctls.txt";
  const std::string output = testing::TempDir() + "purge_worker.txt";
  // LeakSanitizer cannot run under a tracer: the worker goes without it.
  const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" strace -f -qq" +
                              std::string(" -e trace=ioctl -e signal=none -o ") + trace + " " +
                              "/proc/" + std::to_string(getpid()) + "/exe" +
                              " --gtest_also_run_disabled_tests" +
                              " --gtest_filter=PurgeWorker.* > " + output + " 2>&1";
  const int status = std::system(command.c_str());
  const auto read_file = [](const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string text = read_file(trace);
  if (status != 0 && text.find("ioctl") == std::string::npos) {
    GTEST_SKIP() << "strace cannot trace here (status " << status << ")";
  }
  ASSERT_EQ(status, 0) << read_file(output);
  // Each purge asks once; the flushes are the three purges that had input or
  // output to drop.
  EXPECT_EQ(count(text, "TCFLSH"), 3) << text;
  EXPECT_EQ(count(text, "FIONREAD"), kQuietPurges + 1) << text;
}

}  // namespace
