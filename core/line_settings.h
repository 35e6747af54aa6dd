// The serial line settings every port is opened with.
#pragma once

#include <cstdint>

#include "platform.h"

namespace core {

// 8 data bits, no parity, one stop bit, binary, no flow control of any kind,
// DTR and RTS held disabled, no character replacement or stripping.
plat::LineSettings line_settings_for(std::int32_t baud_rate);

}  // namespace core
