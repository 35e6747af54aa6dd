// The record behind a port handle. Hosts see only its address.
#pragma once

#include <cstddef>
#include <cstdint>

#if !defined(_WIN32)
#include <climits>
#endif

#include "platform.h"

namespace core {

// Room for the stored device name with its terminator: Windows keeps the
// first 30 characters; Linux the whole canonical path (plat::table_name).
#if defined(_WIN32)
inline constexpr std::size_t kNameCapacity = 32;
#else
inline constexpr std::size_t kNameCapacity = PATH_MAX;
#endif

}  // namespace core

struct ComPort {
  // The name the port table knows the device by (plat::table_name), always
  // terminated.
  char name[core::kNameCapacity];
  // The rate last requested by open or by a baud-rate change, accepted or not.
  std::int32_t baud_rate;
  plat::Handle handle;
  // Held by one send, one receive or one baud-rate change.
  plat::Lock packet_lock;
  // Held by one transaction across its send and receive; always taken before
  // the packet lock.
  plat::Lock transaction_lock;
};
