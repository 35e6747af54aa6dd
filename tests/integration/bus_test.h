// A running virtual bus of servos 1 to 4, all memory zero and no fault, with
// the library's port open on it, and the clock checks that budgets need.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dunmere.h"
#include "kovent.h"
#include "linked_library.h"
#include "servo_sim/bus.h"

using Bytes = std::vector<std::uint8_t>;

// A budget no healthy reply comes near, even on a loaded machine: replies
// normally take well under a millisecond.
inline constexpr std::int32_t kBudgetMs = 1000;
// A budget that a test waits out.
inline constexpr std::int32_t kShortBudgetMs = 100;
inline constexpr std::uint8_t kServoIds[] = {1, 2, 3, 4};
inline constexpr std::uint8_t kBroadcastId = 255;

// Milliseconds that `call` takes; its result goes to `result`.
template <typename Call>
double elapsed_ms(Call&& call, bool& result) {
  const auto start = std::chrono::steady_clock::now();
  result = std::forward<Call>(call)();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// A receive that gets no whole reply returns once its budget is spent, and
// well before twice it. The rest of a reply is waited for in whole
// milliseconds cut down, so that wait may end up to 1 ms short.
inline void expect_waited_out(double elapsed, std::int32_t budget_ms) {
  EXPECT_GE(elapsed, budget_ms - 1.0);
  EXPECT_LT(elapsed, 2.0 * budget_ms);
}

// `length` bytes that differ from servo to servo and from address to address,
// and are never all zero like fresh memory.
inline Bytes pattern(std::uint8_t id, std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<std::uint8_t>(std::size_t{id} * 37 + i * 7 + 1);
  }
  return bytes;
}

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::uint8_t id : kServoIds) bus_.add_servo(id);
    bus_.set_trace([this](bool from_host, std::span<const std::uint8_t>) {
      if (!from_host) ++replies_sent_;
    });
    bus_.start();
    port_ = linked().open(bus_.device_path().c_str(), 115200);
    ASSERT_NE(port_, nullptr) << bus_.device_path();
  }

  void TearDown() override {
    if (port_ != nullptr) {
      EXPECT_TRUE(linked().close(port_));
    }
    bus_.stop();
  }

  // Waits until the bus has sent `count` replies in all, so that none is
  // still on its way when the next request goes out.
  bool await_replies_sent(int count) const {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (replies_sent_ < count) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // Declared before the bus: the bus thread reports into it until the bus is
  // destroyed.
  std::atomic<int> replies_sent_{0};
  servo_sim::Bus bus_{linked().protocol};
  ComPort* port_ = nullptr;
  // Starts as something no operation reports, so every test sees the word set.
  std::uint16_t status_ = 0xFFFF;
};

// A suite over the table of libraries, and one over a table of cases.
class BusOverLibraries : public BusTest, public ::testing::WithParamInterface<HostLibrary> {};

template <typename Case>
class BusOverCases : public BusTest, public ::testing::WithParamInterface<Case> {};
