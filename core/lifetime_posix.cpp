// Library lifetime on Linux: the shared object's load and unload, and the
// process's exit.
//
// The destructor runs both when a host unloads the library (dlclose) and when
// the process exits; only at exit may other threads of the host still be
// inside a call, blocked in a receive, and freeing their records or
// destroying their locks would pull memory out from under them. A handler
// registered with atexit() tells the two apart, provided it is registered
// after the C library has registered the loader's teardown (which runs every
// shared object's destructor): exit handlers run newest first, so exit() then
// runs ours before any destructor, while dlclose() runs the destructor first
// (and then the handler, which finds the library detached and does nothing).
//
// When that happens depends on how the host got the library. Loaded with
// dlopen() from a running program, the constructor already runs after the
// loader's teardown was registered. But for a library the executable is
// linked against, or one given in LD_PRELOAD, the constructor runs before
// main, before the C library registers the loader's teardown: a handler
// registered there would run after the destructor had freed every record.
// So the constructor only asks for the handler to be registered by the first
// open, which a host makes from its own code, after start-up; until a port is
// open there is nothing for the exit to release anyway. (Registered from the
// library's own code, the handler is also the library's: dlclose() runs it
// and drops it, so no exit runs it after the library has gone.)
//
// fork() gets handlers too (registry.h says what they do). The C library
// drops them when the library is unloaded.
#include <pthread.h>

#include "registry.h"

namespace {

__attribute__((constructor)) void on_load() {
  core::attach();
  core::register_exit_handler_at_first_open();
  pthread_atfork(core::before_fork, core::after_fork_in_parent, core::after_fork_in_child);
}
__attribute__((destructor)) void on_unload() {
  core::detach();
}

}  // namespace
