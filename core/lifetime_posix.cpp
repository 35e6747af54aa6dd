// Library lifetime on Linux: the shared object's load and unload, and the
// process's exit.
//
// The destructor runs both when a host unloads the library (dlclose) and when
// the process exits; only at exit may other threads of the host still be
// inside a call, blocked in a receive, and freeing their records or
// destroying their locks would pull memory out from under them. A handler
// registered with atexit() tells the two apart: exit() runs it before any
// shared object's destructor, while dlclose() runs the destructor first (and
// then the handler, which finds the library detached and does nothing). So
// the handler does the exit's teardown, and the destructor the unload's.
#include <cstdlib>

#include "registry.h"

namespace {

void on_exit_of_process() {
  core::detach_at_exit();
}

__attribute__((constructor)) void on_load() {
  core::attach();
  std::atexit(on_exit_of_process);
}
__attribute__((destructor)) void on_unload() {
  core::detach();
}

}  // namespace
