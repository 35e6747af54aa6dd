// servo-tap (or another program) run as a child process, its output
// collected through pipes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tap_test {

class TapProcess {
 public:
  explicit TapProcess(const std::vector<std::string>& args,
                      const std::string& program = SERVO_TAP_PATH) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  ~TapProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(out_);
    close(err_);
  }
  TapProcess(const TapProcess&) = delete;
  TapProcess& operator=(const TapProcess&) = delete;

  // The first line of output: the host's device. Empty if none came in 5 s.
  std::string first_line() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out_text_.find('\n') == std::string::npos) {
      if (!pump(give_up)) return {};
    }
    return out_text_.substr(0, out_text_.find('\n'));
  }

  // Waits up to 5 s for the output to hold `text`.
  bool wait_for(const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out_text_.find(text) == std::string::npos) {
      if (!pump(give_up)) return false;
    }
    return true;
  }

  // Collects output for `duration`, so that the program never waits on a
  // full pipe meanwhile.
  void collect_for(std::chrono::milliseconds duration) {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (pump(until)) {
    }
  }

  // Sends `signal` (none: only waits), collects the rest of the output and
  // returns the exit status, or nothing if it did not end within 10 s.
  std::optional<int> end(int signal = SIGTERM) {
    if (signal != 0) kill(pid_, signal);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pump(give_up)) {
    }
    int status = 0;
    if (out_ >= 0 || err_ >= 0) {
      // Still writing after the deadline: it hangs.
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      status_ = -1;
      return std::nullopt;
    }
    // Both pipes are at their end: it has closed everything and is exiting.
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // Every line of standard output after the first.
  std::vector<std::string> trace_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out_text_);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  const std::string& output() const { return out_text_; }
  const std::string& errors() const { return err_text_; }
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

 private:
  // Reads what either pipe has; false at the deadline or once both are at
  // their end.
  bool pump(std::chrono::steady_clock::time_point give_up) {
    if (out_ < 0 && err_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        give_up - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) return false;
    const auto take = [](int& fd, short revents, std::string& into) {
      if (fd < 0 || revents == 0) return;
      char buf[4096];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        into.append(buf, static_cast<std::size_t>(n));
      } else {
        close(fd);
        fd = -1;
      }
    };
    take(out_, fds[0].revents, out_text_);
    take(err_, fds[1].revents, err_text_);
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string out_text_;
  std::string err_text_;
  std::optional<int> status_;
};

}  // namespace tap_test
