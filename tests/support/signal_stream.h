// A stream of SIGUSR1 at the calling thread, as a sampling profiler sends
// them: a handler without SA_RESTART, so every system call the thread waits
// in returns EINTR. Each signal goes `every` after the last was handled, as a
// profiler's timer signal does not queue behind itself: on a slow machine (an
// emulated guest beside a CPU hog) a stream timed by the clock alone would
// keep the thread in its handler and starve what the test measures. Stops,
// and puts the old handler back, when it goes.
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
    action.sa_handler = [](int) { handled().fetch_add(1, std::memory_order_relaxed); };
    sigaction(SIGUSR1, &action, &before_);
    sender_ = std::thread([this, every, target = pthread_self()] {
      while (!stop_) {
        const unsigned seen = handled().load(std::memory_order_relaxed);
        pthread_kill(target, SIGUSR1);
        while (!stop_ && handled().load(std::memory_order_relaxed) == seen) {
          std::this_thread::yield();
        }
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
  static std::atomic<unsigned>& handled() {
    static std::atomic<unsigned> count{0};
    return count;
  }

  struct sigaction before_ {};
  std::atomic<bool> stop_{false};
  std::thread sender_;
};
