// A test fixture over the scripted serial line: a fresh line and a freshly
// attached library for every test, detached again afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform_scripted.h"
#include "registry.h"

using Bytes = std::vector<std::uint8_t>;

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
  static std::vector<std::uint32_t> purges() {
    std::vector<std::uint32_t> out;
    for (const scripted::Event& e : scripted::events_of(scripted::Call::kPurge)) {
      out.push_back(e.mask);
    }
    return out;
  }
};
