// The last step of every send, whatever the protocol: a clean line, then the
// framed packet written whole.
#pragma once

#include <cstdint>

#include "com_port.h"
#include "status.h"

namespace core {

// Clears the port's error condition (one left by an earlier failure would
// block the write), purges with `purge_mask` so that input waiting from an
// earlier exchange is not taken for this packet's reply, and writes the frame.
// A failed write stores PortError alone; a short write is false with no bit.
// Call with the packet lock held.
bool write_frame(const ComPort& port, const std::uint8_t* frame, std::uint32_t size,
                 std::uint32_t purge_mask, Status& status);

}  // namespace core
