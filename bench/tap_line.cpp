/*
 * Builds the chain from the far end inwards: responder, tap process, then the library port. Each
 * setup step leaves its reason in problem_ before it can return early, and the destructor releases
 * only what was reached. The tap's standard output carries the device name first, and the drain
 * thread takes everything after it.
 */
#include "tap_line.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace bench {

namespace {

// As the other lines: the rate a real bus would run at.
constexpr std::int32_t kBaudRate = 1000000;

}  // namespace

TapLine::TapLine(const Protocol& protocol, const char* tap_program, bool quiet)
    : protocol_(protocol) {
  problem_ = "no pseudo-terminal";
  if (!pty_.ok()) return;
  slave_ = pty_.open_raw_slave();
  if (slave_ < 0) return;
  responder_.emplace(pty_.master(), protocol);

  int out[2];
  problem_ = "no pipe";
  // Close-on-exec keeps both ends out of the tap, except for the copy that dup2 makes on its
  // standard output.
  if (pipe2(out, O_CLOEXEC) != 0) return;
  const char* name = protocol.description->name;
  const char* argv[] = {tap_program,  "--device", pty_.device(),
                        "--protocol", name,       quiet ? "--quiet" : nullptr,
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const int spawned =
      posix_spawn(&pid_, tap_program, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go, or the drain would see no end of file after the
  // tap exits.
  close(out[1]);
  trace_ = out[0];
  if (spawned != 0) {
    // A failed spawn may leave pid_ unspecified, and the destructor signals any positive value.
    pid_ = -1;
    problem_ = std::string("could not start ") + tap_program;
    return;
  }
  // The first line is the device the host opens.
  std::string device;
  for (char c; read(trace_, &c, 1) == 1 && c != '\n';) device += c;
  if (device.empty() || clock_getcpuclockid(pid_, &tap_clock_) != 0) {
    problem_ = "servo-tap did not start";
    return;
  }
  drain_ = std::thread([fd = trace_] {
    char buf[65536];
    while (read(fd, buf, sizeof buf) > 0) {
    }
  });
  port_ = protocol_.calls->open(device.c_str(), kBaudRate);
  problem_ = port_ == nullptr ? "the tap's device did not open" : "";
}

TapLine::~TapLine() {
  if (port_ != nullptr) protocol_.calls->close(port_);
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  // The tap has exited: its end of the pipe is closed, and the drain ends.
  if (drain_.joinable()) drain_.join();
  if (trace_ >= 0) close(trace_);
  // Closing the slave ends the responder's blocking read, so it must precede the reset, which
  // joins that thread.
  if (slave_ >= 0) close(slave_);
  responder_.reset();
}

double TapLine::tap_cpu_us() const {
  timespec ts{};
  if (clock_gettime(tap_clock_, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

}  // namespace bench
