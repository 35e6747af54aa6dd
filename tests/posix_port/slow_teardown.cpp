// A shared library with nothing but a slow teardown. Linked after a servo
// library, it is torn down after it at exit, and holds the process there
// while the host's threads are still inside calls.
#include "slow_teardown.h"

#include <chrono>
#include <thread>

namespace {

int hold_ms = 0;

__attribute__((destructor)) void slow_teardown() {
  std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
}

}  // namespace

void hold_teardown(int ms) {
  hold_ms = ms;
}
