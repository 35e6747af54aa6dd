// A host linked against kovent that forks while another of its threads is
// inside the library: opening and closing ports in a loop (so the registry
// lock is often held at the fork), or inside a read on the port the child
// inherits (so that port's locks are held). The child must never wait on a
// lock that a thread of its parent held: it exits, closes the inherited
// port, calls on it (which fails at once) or opens a port of its own, and
// ends within a second, every one of the rounds.
//
//   fork_race_host open-close|read exit|close|call|open
//
// Exit status 0 when every child ended in time and well; otherwise the first
// failure is on stderr.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "kovent.h"
#include "pseudo_terminal.h"

namespace {

constexpr int kRounds = 40;
using Clock = std::chrono::steady_clock;

int fail(const char* what, int round) {
  std::fprintf(stderr, "round %d: %s\n", round, what);
  return 1;
}

// What the child does; its exit status says what went wrong.
[[noreturn]] void child(const char* action, ComPort* inherited, const char* own_device) {
  if (std::strcmp(action, "close") == 0) {
    if (!RS_ClosePort(inherited)) _exit(3);
  } else if (std::strcmp(action, "call") == 0) {
    std::uint8_t word[2];
    std::uint16_t status = 0;
    const auto start = Clock::now();
    if (RS_ReadWordData(inherited, 1, 0x2A, word, 100, &status)) _exit(4);
    if (status != PortError) _exit(5);
    if (RS_ChangeBaudrate(inherited, 57600)) _exit(6);
    // At once: not after the read's budget.
    if (Clock::now() - start > std::chrono::milliseconds(50)) _exit(7);
  } else if (std::strcmp(action, "open") == 0) {
    errno = 0;
    ComPort* own = RS_OpenPort(own_device, 115200);
    if (own == nullptr) {
      // What the system last said, for the parent's report of this child.
      std::fprintf(stderr, "the child's own open failed: errno %d (%s)\n", errno,
                   std::strerror(errno));
      _exit(8);
    }
    if (!RS_ClosePort(own)) _exit(9);
  }
  std::exit(0);  // the exit handlers run, as in any host
}

// Waits up to a second for the child; a child that hangs is killed.
int wait_for(pid_t pid, int round) {
  const auto until = Clock::now() + std::chrono::seconds(1);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return fail("the child did not end within a second", round);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "round %d: the child ended with status %d\n", round, status);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool reading = std::strcmp(argv[1], "read") == 0;
  const char* action = argv[2];
  Pty inherited_line, busy_line, child_line;
  if (!inherited_line.ok() || !busy_line.ok() || !child_line.ok()) {
    return fail("no pseudo-terminal", 0);
  }
  ComPort* port = RS_OpenPort(inherited_line.path().c_str(), 115200);
  if (port == nullptr) return fail("open failed", 0);

  std::atomic<bool> stop{false};
  std::thread busy([&] {
    while (!stop) {
      if (reading) {
        // A silent line: the thread waits inside the receive, holding the
        // port's locks.
        std::uint8_t buffer[64];
        std::int32_t received = 0;
        RS_RxPacket(port, buffer, sizeof buffer, &received, 20, nullptr);
      } else {
        ComPort* other = RS_OpenPort(busy_line.path().c_str(), 115200);
        if (other != nullptr) RS_ClosePort(other);
      }
    }
  });

  int failed = 0;
  for (int round = 0; round < kRounds && failed == 0; ++round) {
    // Somewhere inside the other thread's call, not always at its start.
    std::this_thread::sleep_for(std::chrono::microseconds(100 + 997 * round % 5000));
    const pid_t pid = fork();
    if (pid < 0) {
      failed = fail("fork failed", round);
      break;
    }
    if (pid == 0) child(action, port, child_line.path().c_str());
    failed = wait_for(pid, round);
  }
  stop = true;
  busy.join();
  if (failed == 0 && !RS_Active(port)) failed = fail("the parent's port is gone", kRounds);
  if (!RS_ClosePort(port)) failed = fail("the parent's close failed", kRounds);
  return failed;
}
