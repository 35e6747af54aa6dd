/*
 * Carries the port table and its lock through load, unload, process exit and fork. attach must
 * come first, as it creates the lock the other steps take. Unload and exit both clear the attached
 * flag, so whichever runs first leaves the other nothing to do.
 */
#include "registry.h"

#include <cstdlib>

#include "lock_guard.h"
#include "port_ops.h"

namespace core {

ComPort* ComInfo[kPortSlots];
std::int64_t sysfreq;

namespace {
bool attached = false;
bool exit_handler_wanted = false;
// Whether before_fork took the registry lock: not while detached.
bool locked_for_fork = false;

void on_exit_of_process() {
  detach_at_exit();
}
}  // namespace

void attach() {
  if (attached) return;
  plat::lock_init(registry_lock());
  sysfreq = plat::counter_frequency();
  for (ComPort*& slot : ComInfo) slot = nullptr;
  attached = true;
}

void detach() {
  if (!attached) return;
  for (ComPort* port : ComInfo) {
    // close_port takes the registry lock itself, so the lock can be deleted only after this loop.
    if (port != nullptr) close_port(port);
  }
  plat::lock_delete(registry_lock());
  attached = false;
}

void detach_at_exit() {
  if (!attached) return;
  LockGuard registry(registry_lock());
  for (ComPort* port : ComInfo) {
    if (port != nullptr && port->handle != plat::kInvalidHandle &&
        plat::opened_by_this_process(port->handle)) {
      plat::release_at_exit(port->handle);
    }
  }
  attached = false;
}

void register_exit_handler_at_first_open() {
  LockGuard registry(registry_lock());
  exit_handler_wanted = true;
}

void on_open() {
  if (!exit_handler_wanted) return;
  // Cleared before registering, so later opens do not add the handler again.
  exit_handler_wanted = false;
  std::atexit(on_exit_of_process);
}

void before_fork() {
  if (!attached) return;
  plat::lock_enter(registry_lock());
  locked_for_fork = true;
}

void after_fork_in_parent() {
  if (!locked_for_fork) return;
  // Cleared while the lock is still held; after the release, another thread's before_fork may
  // already have set it anew.
  locked_for_fork = false;
  plat::lock_leave(registry_lock());
}

void after_fork_in_child() {
  if (!locked_for_fork) return;
  locked_for_fork = false;
  plat::lock_init(registry_lock());
  for (ComPort* port : ComInfo) {
    if (port != nullptr && port->handle != plat::kInvalidHandle) {
      plat::mark_inherited(port->handle);
    }
  }
}

}  // namespace core
