// Holds a platform lock for one scope, so every return path releases it.
#pragma once

#include "platform.h"

namespace core {

class LockGuard {
 public:
  explicit LockGuard(plat::Lock& lock) : lock_(lock) { plat::lock_enter(lock_); }
  ~LockGuard() { plat::lock_leave(lock_); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  plat::Lock& lock_;
};

}  // namespace core
