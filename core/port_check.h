// The checks every packet and transaction operation makes before anything
// else: a handle at all, and one whose device is open.
#pragma once

#include "com_port.h"
#include "status.h"

namespace core {

inline bool check_port(const ComPort* port, Status& status) {
  if (port == nullptr) return status.reject(kNullHandle);
  if (port->handle == plat::kInvalidHandle) return status.reject(kPortError);
  return true;
}

}  // namespace core
