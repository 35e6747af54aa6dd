// The checks every packet and transaction operation makes before anything
// else: a handle at all, one whose device is open, and one this process
// opened. A child made by fork() fails at once on a port it inherited: the
// port's locks may have been held by a thread of its parent at the fork,
// and that thread does not exist in the child to release them.
#pragma once

#include "com_port.h"
#include "status.h"

namespace core {

inline bool check_port(const ComPort* port, Status& status) {
  if (port == nullptr) return status.reject(kNullHandle);
  if (port->handle == plat::kInvalidHandle || !plat::opened_by_this_process(port->handle)) {
    return status.reject(kPortError);
  }
  return true;
}

}  // namespace core
