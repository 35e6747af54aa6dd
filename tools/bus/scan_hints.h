// What a scan that went wrong suggests doing next: garbled or cut-short
// replies are what a servo set to another rate sends, and a bus where nothing
// answered has a short list of usual causes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command_line.h"

namespace bus_tool {

struct ScanOutcome {
  std::size_t found = 0;
  std::size_t wrong = 0;
  // The IDs that never answered rightly and, at some rate, sent a reply that
  // was garbled or cut short.
  std::vector<std::uint8_t> unreadable;
  // The line failed: the scan stopped, and no silence was heard.
  bool port_failed = false;
};

// The hints for this outcome, each a sentence; none for a scan that found
// servos and heard nothing unreadable.
std::vector<std::string> scan_hints(const Options& options, const BusProtocol& protocol,
                                    const ScanOutcome& outcome);

// "9600 baud", "9600 and 115200 baud", "9600, 38400 and 115200 baud"
std::string rates_text(const std::vector<std::int32_t>& rates);

// "0-10, 20, 30-31": IDs in order, runs joined.
std::string id_ranges(const std::vector<std::uint8_t>& ids);

}  // namespace bus_tool
