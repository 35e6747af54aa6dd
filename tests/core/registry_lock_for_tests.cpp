// The core alone needs a registry lock; each library defines its own.
#include "platform.h"
#include "registry.h"

namespace {
plat::Lock test_registry_lock;
}  // namespace

plat::Lock& core::registry_lock() {
  return test_registry_lock;
}
