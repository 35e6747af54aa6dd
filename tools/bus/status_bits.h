// The bits of the status word, as the bus tool's front end reads them. Both
// libraries report the same word, and the front end serves rs-bus and b3m-bus
// alike, so it names the bits here instead of through either library's
// header; each program's protocol file holds these values against its own
// library's (status_bits_match.h).
#pragma once

#include <cstdint>

namespace bus_tool {

enum StatusBit : std::uint16_t {
  kNullHandle = 0x8000,
  kBroadcastRead = 0x4000,
  kIdMismatch = 0x2000,
  kLengthError = 0x1000,
  kHeaderError = 0x0800,
  kPortError = 0x0400,
  kChecksumError = 0x0200,
  kTimeout = 0x0100,
  kDeviceStatusMask = 0x00FF,  // the servo's own status byte
};

}  // namespace bus_tool
