#include "read_guard.h"

#include <signal.h>
#include <unistd.h>

namespace bench {

namespace {

void interrupted(int) {}

// Without SA_RESTART, so that the read the signal lands in ends.
bool handler_installed() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = interrupted;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGRTMIN, &action, nullptr) == 0;
  }();
  return installed;
}

}  // namespace

ReadGuard::ReadGuard(std::chrono::seconds after) {
  if (!handler_installed()) return;
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = SIGRTMIN;
  event._sigev_un._tid = gettid();  // glibc names no accessor for it
  if (timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) return;
  itimerspec when{};
  when.it_value.tv_sec = after.count();
  when.it_interval.tv_sec = 1;
  armed_ = timer_settime(timer_, 0, &when, nullptr) == 0;
  if (!armed_) timer_delete(timer_);
}

ReadGuard::~ReadGuard() {
  if (armed_) timer_delete(timer_);
}

}  // namespace bench
