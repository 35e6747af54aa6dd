// What the tap has handed to the host and the host has not read yet. The tap
// never waits for the host, so that it goes on reading the device whatever
// the host does; bytes the host does not take are dropped instead, and
// counted: those that come while no host has the line open, those that do
// not fit in the host's line, and those it has left unread for kStaleAfterUs.
// A host that opens the line later finds nothing from before.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host_terminal.h"

namespace servo_tap {

class HostBacklog {
 public:
  // Far longer than any host takes to read a reply it waits for, and short
  // beside the time a person takes to start a host.
  static constexpr std::uint64_t kStaleAfterUs = 1'000'000;

  explicit HostBacklog(HostTerminal& host) : host_(host) {}

  // Hands bytes from the device to the host; returns how many were dropped.
  std::uint64_t deliver(std::span<const std::uint8_t> bytes, std::uint64_t now_us);
  // Drops what waits too long, or for no host; returns how many were
  // dropped. Called on every wake-up, before any delivery.
  std::uint64_t check(std::uint64_t now_us);
  // When check() next has something to drop; nothing while nothing waits.
  std::optional<std::uint64_t> due_us() const;

 private:
  HostTerminal& host_;
  // Since when bytes have waited for the host without its line being seen
  // empty once; nothing while none wait.
  std::optional<std::uint64_t> waiting_since_;
};

}  // namespace servo_tap
