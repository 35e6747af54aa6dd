// The baud rate of a terminal, any rate the driver takes (termios2), apart
// from <termios.h>, which cannot be included beside the kernel's termios2.
#pragma once

#include <cstdint>

namespace servo_tap {

// The rate the line is set to, or 0 when it cannot be read. On a
// pseudo-terminal's master this is the rate the host set on its side.
std::uint32_t line_rate(int fd);
// Sets the rate in both directions once the output written so far has gone
// out, so bytes forwarded before the change are sent at the old rate. False,
// with errno, when the driver refuses it.
bool set_line_rate(int fd, std::uint32_t baud);

}  // namespace servo_tap
