#include "registry.h"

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

}  // namespace core
