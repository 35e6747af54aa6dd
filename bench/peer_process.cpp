/*
 * Runs a Python program as a child process and trades text lines with it over two pipes: "go"
 * down, one line of figures up. Construction goes through start(), which waits for the child's
 * first line; from then on an empty problem_ means ready, and round() works as long as it stays
 * so. The child's output and errors share one pipe, so whatever it says in place of the expected
 * line becomes the problem. peer_on_line() drives a whole run this way and reduces its rounds to
 * medians.
 */
#include "peer_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "stats.h"

namespace bench {

PeerProcess::PeerProcess(const Protocol& protocol, const char* script, long batch,
                         const std::vector<std::string>& extra_args) {
  // Set before the first check, so that an early return leaves the object not ready.
  problem_ = "no pseudo-terminal";
  if (!pty_.ok()) return;
  slave_ = pty_.open_raw_slave();
  if (slave_ < 0) return;
  responder_.emplace(pty_.master(), protocol);
  start(pty_.device(), protocol, script, batch, extra_args);
}

PeerProcess::PeerProcess(const char* device, const Protocol& protocol, const char* script,
                         long batch, const std::vector<std::string>& extra_args) {
  start(device, protocol, script, batch, extra_args);
}

void PeerProcess::start(const char* device, const Protocol& protocol, const char* script,
                        long batch, const std::vector<std::string>& extra_args) {
  int down[2];
  int up[2];
  problem_ = "no pipes";
  // Close-on-exec keeps the parent's pipe ends out of the child, where only the dup2 copies stay
  // open. Otherwise the child would hold the write end of its own input and never see it end.
  if (pipe2(down, O_CLOEXEC) != 0) return;
  if (pipe2(up, O_CLOEXEC) != 0) {
    close(down[0]);
    close(down[1]);
    return;
  }
  const std::string path = std::string(SERVO_BENCH_PEERS) + "/" + script;
  const std::string batch_text = std::to_string(batch);
  std::vector<const char*> argv = {SERVO_BENCH_PYTHON, path.c_str(), device, protocol.name(),
                                   batch_text.c_str()};
  for (const std::string& a : extra_args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, up[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, up[1], STDERR_FILENO);
  const int spawned = posix_spawn(&pid_, SERVO_BENCH_PYTHON, &actions, nullptr,
                                  const_cast<char**>(argv.data()), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(down[0]);
  close(up[1]);
  to_peer_ = down[1];
  from_peer_ = fdopen(up[0], "r");
  if (spawned != 0 || from_peer_ == nullptr) {
    pid_ = -1;
    problem_ = "could not start " SERVO_BENCH_PYTHON;
    if (from_peer_ == nullptr) close(up[0]);
    return;
  }
  std::string line;
  problem_.clear();
  if (!read_line(&line)) {
    problem_ = "ended before it was ready";
  } else if (line.rfind("skip: ", 0) == 0) {
    // Drops the six characters of the prefix: "skip: no port" becomes "no port".
    problem_.assign(line, 6, std::string::npos);
  } else if (line != "ready") {
    problem_ = line;
  }
}

PeerProcess::~PeerProcess() {
  // Must come before waitpid: the end of its input is what tells the child to leave, and waiting
  // first could block for good.
  if (to_peer_ >= 0) close(to_peer_);
  if (pid_ > 0) {
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (from_peer_ != nullptr) std::fclose(from_peer_);
  // Closing the last slave descriptor ends the responder's read.
  if (slave_ >= 0) close(slave_);
  responder_.reset();
}

bool PeerProcess::read_line(std::string* line) {
  char text[512];
  if (std::fgets(text, sizeof text, from_peer_) == nullptr) return false;
  line->assign(text);
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
  return true;
}

bool PeerProcess::round(PeerRound* out) {
  if (!ready()) return false;
  std::string line;
  if (write(to_peer_, "go\n", 3) != 3 || !read_line(&line) ||
      std::sscanf(line.c_str(), "%lf %lf %ld", &out->cpu_us, &out->wall_us, &out->failures) != 3) {
    // Either way problem_ is now set, so ready() turns false and later rounds return at once.
    problem_ = line.empty() ? "stopped answering" : line;
    return false;
  }
  return true;
}

PeerCost peer_on_line(const char* name, const char* device, const Protocol& protocol,
                      const char* script, long batch, const std::vector<std::string>& extra_args,
                      int rounds) {
  PeerCost cost;
  cost.name = name;
  PeerProcess peer(device, protocol, script, batch, extra_args);
  std::vector<double> rates, cpus;
  for (int r = 0; r < rounds && peer.ready(); ++r) {
    PeerRound round;
    if (!peer.round(&round)) break;
    cost.failures += round.failures;
    // From microseconds per transaction to transactions per second: 80 us gives 12500.
    rates.push_back(1e6 / round.wall_us);
    cpus.push_back(round.cpu_us);
  }
  if (rates.empty()) {
    cost.skipped = peer.problem().empty() ? "no round answered" : peer.problem();
  } else {
    cost.cost.per_second = median(rates);
    cost.cost.cpu_us = median(cpus);
  }
  return cost;
}

}  // namespace bench
