// This library's registry lock.
#include "platform.h"
#include "registry.h"

namespace {
plat::Lock tpcs;
}  // namespace

plat::Lock& core::registry_lock() {
  return tpcs;
}
