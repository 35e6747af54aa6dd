// The OS error a failed open leaves for its caller.
#pragma once

#include <cstdint>

#include "platform.h"

namespace core {

// Keeps the OS error of the first step that failed and puts it back when the
// operation ends, so that the undo after a failure (purge, close, free, lock
// release), which may fail or succeed in ways that change it, leaves the
// caller the reason the operation failed. Declare it before any lock guard of
// the operation, so it is restored after their release too.
class FirstOsError {
 public:
  FirstOsError() = default;
  ~FirstOsError() {
    if (kept_) plat::set_last_error(error_);
  }
  FirstOsError(const FirstOsError&) = delete;
  FirstOsError& operator=(const FirstOsError&) = delete;

  // The step that just failed: keep what the OS reported for it.
  void keep() { keep(plat::last_error()); }
  // A failure the core found itself.
  void keep(plat::CoreFailure failure) { keep(plat::error_code(failure)); }

 private:
  void keep(std::uint32_t error) {
    if (kept_) return;
    error_ = error;
    kept_ = true;
  }

  std::uint32_t error_ = 0;
  bool kept_ = false;
};

}  // namespace core
