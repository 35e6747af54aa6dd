// One row of the tests' table of libraries: a library's calls (the one table
// every host uses, protocols/library_calls.h) and the facts about its protocol
// that the cases need beside them. Each protocol's facts are written once
// here; where the calls come from (the shipped library, or a library linked
// with the scripted line) is up to the program that builds the row.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "library_calls.h"
#include "servo_sim/bus.h"

struct HostLibrary : protocols::LibraryCalls {
  // The protocol's short name, which names the cases: "Suite.Case/rs".
  const char* name;
  servo_sim::Protocol protocol;
  // The longest block read, and the longest block write from address 0.
  std::int32_t longest_read;
  std::int32_t longest_write;
  // Where every write must end by: B3M limits a write's end, RS only its
  // length (its end is the end of a servo's 256 bytes).
  std::int32_t write_end;
};

// The RS row: the three access fields leave 177 of the 180 payload bytes for
// a write's data.
constexpr HostLibrary rs_library(const protocols::LibraryCalls& calls) {
  return {calls, "rs", servo_sim::Protocol::kRs, 180, 177, 256};
}

constexpr HostLibrary b3m_library(const protocols::LibraryCalls& calls) {
  return {calls, "b3m", servo_sim::Protocol::kB3m, 247, 247, 247};
}

// Names parameterised cases after the library: "Libraries/Suite.Case/rs".
struct HostLibraryName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return info.param.name;
  }
};

inline void PrintTo(const HostLibrary& library, std::ostream* os) {
  *os << library.name;
}
