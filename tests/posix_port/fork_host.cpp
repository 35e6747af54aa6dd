// A host linked against kovent that holds a port and makes a child with
// fork(). The child shares the parent's open device; its exit (or its close
// of the inherited port, then its exit) must leave the parent's hold exactly
// as it was: the lock, the exclusive mode, the bytes waiting in the input,
// and a port that still works.
//
//   fork_host exit|close|reused-pid
//
// reused-pid: the child's getpid() answers the parent's ID, as it would in a
// later process given the opener's ID once the opener had died; the child
// must still count as one that inherited the port. This host defines and
// exports getpid() itself, which the library's calls reach in place of the C
// library's, should the library ask.
//
// Exit status 0 when all of that held; otherwise the first check that failed
// is on stderr.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kovent.h"
#include "pseudo_terminal.h"
#include "rs_oracle.h"

namespace {
pid_t pretend_pid = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) pid_t getpid(void) {
  return pretend_pid != 0 ? pretend_pid : static_cast<pid_t>(syscall(SYS_getpid));
}

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  return 1;
}

// Another program's attempt at the device: refused while the parent holds it.
// Root passes TIOCEXCL, so the lock is the test there, with the exclusive
// flag read back.
bool another_opener_refused(const char* path) {
  const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == EBUSY;
  int exclusive = 0;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK &&
                    ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
  close(fd);
  return held;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const bool child_closes = std::strcmp(argv[1], "close") == 0;
  const bool reused_pid = std::strcmp(argv[1], "reused-pid") == 0;
  const pid_t parent = getpid();
  Pty pty;
  if (!pty.ok()) return fail("no pseudo-terminal");
  ComPort* port = RS_OpenPort(pty.path().c_str(), 115200);
  if (port == nullptr) return fail("open failed");
  if (!another_opener_refused(pty.path().c_str())) return fail("not held before the fork");

  // A return packet already waiting when the child goes: ID 1, flags 0,
  // address 0x2A, data 34 12.
  const std::vector<std::uint8_t> framed = oracle::rs::return_packet(1, 0x00, 0x2A, {0x34, 0x12});
  pty.send(framed);

  const pid_t child = fork();
  if (child < 0) return fail("fork failed");
  if (child == 0) {
    if (reused_pid) pretend_pid = parent;
    if (child_closes && !RS_ClosePort(port)) _exit(3);
    std::exit(0);  // the exit handlers run, as in any host
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return fail("the child failed");
  }

  if (!another_opener_refused(pty.path().c_str())) return fail("released by the child");
  if (!RS_Active(port)) return fail("not active after the child");
  std::uint8_t buffer[64];
  std::int32_t received = 0;
  std::uint16_t word = 0;
  if (!RS_RxPacket(port, buffer, sizeof buffer, &received, 500, &word) ||
      received != static_cast<std::int32_t>(framed.size())) {
    return fail("the waiting reply was lost");
  }
  const std::uint8_t payload[3] = {0x2A, 0x02, 0x00};
  if (!RS_TxPacket(port, 1, oracle::rs::kFlagReturnBlock, payload, sizeof payload, &word)) {
    return fail("send failed");
  }
  if (pty.receive(500) != oracle::rs::read_request(1, 0x2A, 2)) {
    return fail("the send did not reach the far end whole");
  }
  if (!RS_ClosePort(port)) return fail("close failed");
  return 0;
}
