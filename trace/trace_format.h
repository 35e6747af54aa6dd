// One line per event: the trace as people read it, or as one JSON object.
#pragma once

#include <string>

#include "trace_event.h"

namespace servo_trace {

//   0.012345  host  FA AF 01 0F 2A 02 00 26  RS command: ID 1, flag 0x0F, ...
std::string text_line(const Event& event);
// {"time_us":12345,"direction":"host","type":"packet",...}
std::string json_line(const Event& event);

// "FA AF 01"
std::string hex_bytes(const std::vector<std::uint8_t>& bytes);
// "host" or "bus"
const char* direction_name(Direction direction);

}  // namespace servo_trace
