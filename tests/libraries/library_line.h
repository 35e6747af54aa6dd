// An open port of the linked library on the scripted line, for every suite
// of this folder: over the table of libraries (OverLibraries) or over a table
// of cases whose rows name their protocol (OverCases).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "dunmere.h"
#include "kovent.h"
#include "linked_library.h"
#include "scripted_fixture.h"

class LibraryLine : public ScriptedLine {
 protected:
  void SetUp() override {
    ScriptedLine::SetUp();
    port_ = linked().open("COM3", 115200);
    ASSERT_NE(port_, nullptr);
    scripted::clear_events();
  }

  ComPort* port_ = nullptr;
  // Starts as something no operation reports, so every test sees the word set.
  std::uint16_t status_ = 0xFFFF;
};

class OverLibraries : public LibraryLine, public ::testing::WithParamInterface<HostLibrary> {};

template <typename Case>
class OverCases : public LibraryLine, public ::testing::WithParamInterface<Case> {};
