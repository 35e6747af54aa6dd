// Included by a program's protocol file after its library's public header:
// the bits the front end names (status_bits.h) must be the ones that library
// reports, or the tool would print one fault under another's name.
#pragma once

#include "status_bits.h"

namespace bus_tool::detail {
constexpr bool same_bit(int published, StatusBit bit) {
  return published == bit;
}
}  // namespace bus_tool::detail

static_assert(bus_tool::detail::same_bit(NullHandle, bus_tool::kNullHandle) &&
                  bus_tool::detail::same_bit(BroadcastRead, bus_tool::kBroadcastRead) &&
                  bus_tool::detail::same_bit(IdMismatch, bus_tool::kIdMismatch) &&
                  bus_tool::detail::same_bit(LengthError, bus_tool::kLengthError) &&
                  bus_tool::detail::same_bit(HeaderError, bus_tool::kHeaderError) &&
                  bus_tool::detail::same_bit(PortError, bus_tool::kPortError) &&
                  bus_tool::detail::same_bit(ChecksumError, bus_tool::kChecksumError) &&
                  bus_tool::detail::same_bit(Timeout, bus_tool::kTimeout) &&
                  bus_tool::detail::same_bit(DeviceStatusMask, bus_tool::kDeviceStatusMask),
              "the bus tool's status bits differ from its library's header");
