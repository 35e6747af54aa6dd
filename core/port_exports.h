// Defines a library's exported port operations and clock under its prefix.
//
// Both libraries export the same four port operations and the clock; only the
// prefix differs. Include this after the library's public header, whose
// declarations give the functions their linkage, visibility and calling
// convention, then expand CORE_DEFINE_PORT_EXPORTS once with the prefix and
// the header's calling-convention macro.
#pragma once

#include <cstdint>

#include "clock.h"
#include "port_ops.h"
#include "status.h"

// The public header states the flags for hosts; they must be the core's.
namespace core::detail {
constexpr bool same_flag(int published, StatusFlag flag) {
  return published == flag;
}
}  // namespace core::detail
static_assert(core::detail::same_flag(NullHandle, core::kNullHandle) &&
              core::detail::same_flag(BroadcastRead, core::kBroadcastRead) &&
              core::detail::same_flag(IdMismatch, core::kIdMismatch) &&
              core::detail::same_flag(LengthError, core::kLengthError) &&
              core::detail::same_flag(HeaderError, core::kHeaderError) &&
              core::detail::same_flag(PortError, core::kPortError) &&
              core::detail::same_flag(ChecksumError, core::kChecksumError) &&
              core::detail::same_flag(Timeout, core::kTimeout) &&
              core::detail::same_flag(DeviceStatusMask, core::kDeviceStatusMask));

#define CORE_DEFINE_PORT_EXPORTS(PREFIX, CALL)                                           \
  extern "C" ComPort* CALL PREFIX##_OpenPort(const char* name, std::int32_t baud_rate) { \
    return core::open_port(name, baud_rate);                                             \
  }                                                                                      \
  extern "C" bool CALL PREFIX##_ClosePort(ComPort* port) {                               \
    return core::close_port(port);                                                       \
  }                                                                                      \
  extern "C" bool CALL PREFIX##_ChangeBaudrate(ComPort* port, std::int32_t baud_rate) {  \
    return core::change_baud_rate(port, baud_rate);                                      \
  }                                                                                      \
  extern "C" bool CALL PREFIX##_Active(ComPort* port) {                                  \
    return core::port_active(port);                                                      \
  }                                                                                      \
  extern "C" double CALL GetQueryPerformanceCounter(void) {                              \
    return core::clock_ms();                                                             \
  }
