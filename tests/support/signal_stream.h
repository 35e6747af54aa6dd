// A stream of SIGUSR1 at the calling thread, as a sampling profiler sends
// them: a handler without SA_RESTART, so every system call the thread waits
// in returns EINTR. Stops, and puts the old handler back, when it goes.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

class SignalStream {
 public:
  explicit SignalStream(std::chrono::microseconds every) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigaction(SIGUSR1, &action, &before_);
    sender_ = std::thread([this, every, target = pthread_self()] {
      while (!stop_) {
        pthread_kill(target, SIGUSR1);
        std::this_thread::sleep_for(every);
      }
    });
  }
  ~SignalStream() {
    stop_ = true;
    sender_.join();
    sigaction(SIGUSR1, &before_, nullptr);
  }
  SignalStream(const SignalStream&) = delete;
  SignalStream& operator=(const SignalStream&) = delete;

 private:
  struct sigaction before_ {};
  std::atomic<bool> stop_{false};
  std::thread sender_;
};
