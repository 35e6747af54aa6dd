// servo-sim's --adapter: which kind of adapter hands the host its bytes, and
// its settings.
//   byte                            each byte as its stop bit ends (the default)
//   uart[:trigger=N,timeout=CHARS]  a UART's FIFO
//   usb[:latency=MS,packet=N]       a USB serial adapter
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "servo_sim/adapter.h"

namespace servo_sim::tool {

// The adapter, or the message that tells the user what is wrong.
std::variant<Adapter, std::string> parse_adapter(std::string_view text);

}  // namespace servo_sim::tool
