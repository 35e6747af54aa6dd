// The one library a test program links, where two cannot share a program:
// over the scripted line each library brings its own copy of the core (its
// registry, its lock, its clock export), and the shipped libraries both
// export the clock under one name. The suites run over it as over any table
// of libraries, and each protocol's cases are the rows of their tables that
// name its protocol.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "library_row.h"

const HostLibrary& linked();

// The protocols, as the rows of the cases' tables name them.
inline constexpr servo_sim::Protocol kRs = servo_sim::Protocol::kRs;
inline constexpr servo_sim::Protocol kB3m = servo_sim::Protocol::kB3m;

// The table of libraries the suites run over: this program's one library.
inline std::span<const HostLibrary> linked_libraries() {
  return {&linked(), 1};
}

// The same table, left empty in a program of another protocol: for the
// suites that are one protocol's.
inline std::vector<HostLibrary> libraries_of(servo_sim::Protocol protocol) {
  if (linked().protocol != protocol) return {};
  return {linked()};
}

// The rows of a table of cases that hold for the linked library's protocol.
template <typename Case, std::size_t N>
std::vector<Case> cases_of(const Case (&table)[N]) {
  std::vector<Case> out;
  for (const Case& c : table) {
    if (c.protocol == linked().protocol) out.push_back(c);
  }
  return out;
}

// Names a case of such a table after its library and itself: "rs_OtherId".
struct LinkedCaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(linked().name) + "_" + info.param.name;
  }
};
