#include "registry.h"

#include "lock_guard.h"
#include "port_ops.h"

namespace core {

ComPort* ComInfo[kPortSlots];
std::int64_t sysfreq;

namespace {
bool attached = false;
void (*first_open_hook)() = nullptr;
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

void at_first_open(void (*hook)()) {
  LockGuard registry(registry_lock());
  first_open_hook = hook;
}

void run_first_open_hook() {
  void (*const hook)() = first_open_hook;
  first_open_hook = nullptr;
  if (hook != nullptr) hook();
}

}  // namespace core
