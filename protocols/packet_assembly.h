// A packet put together from its leading fields and its data, closed by the
// protocol's checksum: how a servo's replies are built, in either protocol.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace packets {

using Checksum = std::uint8_t (*)(std::span<const std::uint8_t> bytes);

inline std::vector<std::uint8_t> assemble(std::initializer_list<std::uint8_t> fields,
                                          std::span<const std::uint8_t> data, Checksum checksum) {
  std::vector<std::uint8_t> out(fields);
  // Room for all of it first: growing inside insert() trips a false
  // out-of-bounds warning in GCC 12 at -O3.
  out.reserve(out.size() + data.size() + 1);
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(checksum(out));
  return out;
}

}  // namespace packets
