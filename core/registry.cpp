#include "registry.h"

#include "lock_guard.h"
#include "port_ops.h"

namespace core {

ComPort* ComInfo[kPortSlots];
std::int64_t sysfreq;

namespace {
bool attached = false;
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
    if (port != nullptr && port->handle != plat::kInvalidHandle) {
      plat::release_at_exit(port->handle);
    }
  }
  attached = false;
}

}  // namespace core
