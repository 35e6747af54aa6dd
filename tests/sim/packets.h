// Request and reply packets built the way the other end frames them, for the
// cases that the literal examples do not cover. Framed here, not with the
// bus's own packet rules (protocols), on purpose: a shared fault would pass.
#pragma once

#include <cstdint>
#include <numeric>

#include "host_line.h"

inline Bytes rs_command(std::uint8_t id, std::uint8_t flag, const Bytes& payload) {
  Bytes p{0xFA, 0xAF, id, flag};
  p.insert(p.end(), payload.begin(), payload.end());
  std::uint8_t sum = 0;
  for (std::size_t i = 2; i < p.size(); ++i) sum ^= p[i];
  p.push_back(sum);
  return p;
}

inline Bytes rs_return(std::uint8_t id, std::uint8_t address, const Bytes& data) {
  Bytes p{0xFD, 0xDF, id, 0x00, address, static_cast<std::uint8_t>(data.size()), 0x01};
  p.insert(p.end(), data.begin(), data.end());
  std::uint8_t sum = 0;
  for (std::size_t i = 2; i < p.size(); ++i) sum ^= p[i];
  p.push_back(sum);
  return p;
}

inline Bytes b3m_command(std::uint8_t id, std::uint8_t command, const Bytes& payload) {
  Bytes p{static_cast<std::uint8_t>(payload.size() + 5), command, 0x80, id};
  p.insert(p.end(), payload.begin(), payload.end());
  p.push_back(static_cast<std::uint8_t>(std::accumulate(p.begin(), p.end(), 0u)));
  return p;
}
