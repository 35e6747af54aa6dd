// A test fixture over the scripted serial line: a fresh line and a freshly
// attached library for every test, detached again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform_scripted.h"
#include "registry.h"

using Bytes = std::vector<std::uint8_t>;

// The far end answers every packet written with `reply`, `after_ms` later.
inline void answer_with(Bytes reply, double after_ms = 1) {
  scripted::on_write(
      [reply = std::move(reply), after_ms](const Bytes&) { scripted::reply(reply, after_ms); });
}

class ScriptedLine : public ::testing::Test {
 protected:
  void SetUp() override {
    scripted::reset();
    core::attach();
  }
  void TearDown() override {
    core::detach();
    scripted::reset();
  }

  // The bytes of every write since the last clear, one entry per write.
  static std::vector<Bytes> writes() {
    std::vector<Bytes> out;
    for (const scripted::Event& e : scripted::events_of(scripted::Call::kWrite)) {
      out.push_back(e.bytes);
    }
    return out;
  }
  static std::size_t reads() { return scripted::events_of(scripted::Call::kRead).size(); }
  static std::vector<std::uint32_t> purges() {
    std::vector<std::uint32_t> out;
    for (const scripted::Event& e : scripted::events_of(scripted::Call::kPurge)) {
      out.push_back(e.mask);
    }
    return out;
  }
};
