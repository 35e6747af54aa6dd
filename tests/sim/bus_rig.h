// A running bus with a host on its line: the servos given, all memory zero.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

#include "host_line.h"
#include "servo_sim/bus.h"

// Long enough for a reply on a loaded machine; replies normally take well
// under a millisecond.
inline constexpr int kReplyWaitMs = 1000;
// How long a reply that should not come is waited for.
inline constexpr int kSilenceMs = 150;

struct BusRig {
  // `setup` acts on the bus once its servos are added, before it starts.
  BusRig(servo_sim::Protocol protocol, std::initializer_list<std::uint8_t> ids,
         const servo_sim::Line& line = {},
         const std::function<void(servo_sim::Bus&)>& setup = nullptr)
      : bus(protocol) {
    for (std::uint8_t id : ids) bus.add_servo(id);
    bus.set_line(line);
    if (setup) setup(bus);
    bus.start();
    host = std::make_unique<HostLine>(bus.device_path());
    EXPECT_TRUE(host->ok()) << bus.device_path();
  }

  // Sends a request and returns what came back for it.
  Bytes ask(const Bytes& request, std::size_t expected) const {
    host->send(request);
    return host->receive(expected, expected == 0 ? kSilenceMs : kReplyWaitMs);
  }

  servo_sim::Bus bus;
  std::unique_ptr<HostLine> host;
};
