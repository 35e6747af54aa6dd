// The record behind a port handle. Hosts see only its address.
#pragma once

#include <cstdint>

#include "platform.h"

struct ComPort {
  // The device name given at open, cut to 30 characters, always terminated.
  char name[32];
  // The rate last requested by open or by a baud-rate change, accepted or not.
  std::int32_t baud_rate;
  plat::Handle handle;
  // Held by one send, one receive or one baud-rate change.
  plat::Lock packet_lock;
  // Held by one transaction across its send and receive; always taken before
  // the packet lock.
  plat::Lock transaction_lock;
};

namespace core {

inline constexpr int kStoredNameLength = 30;

}  // namespace core
