// The headers' version macros against the version the build gives the
// libraries (their SONAME, package files and Windows version resource), so a
// release bumps them together or the tests fail.
#include <gtest/gtest.h>

#include <string>

#include "dunmere.h"
#include "kovent.h"

namespace {

TEST(VersionMacros, AgreeWithTheProjectVersion) {
  EXPECT_EQ(KOVENT_VERSION_MAJOR, SERVO_PROJECT_VERSION_MAJOR);
  EXPECT_EQ(KOVENT_VERSION_MINOR, SERVO_PROJECT_VERSION_MINOR);
  EXPECT_EQ(KOVENT_VERSION_PATCH, SERVO_PROJECT_VERSION_PATCH);
  EXPECT_EQ(DUNMERE_VERSION_MAJOR, SERVO_PROJECT_VERSION_MAJOR);
  EXPECT_EQ(DUNMERE_VERSION_MINOR, SERVO_PROJECT_VERSION_MINOR);
  EXPECT_EQ(DUNMERE_VERSION_PATCH, SERVO_PROJECT_VERSION_PATCH);
}

TEST(VersionMacros, StringSpellsTheNumbers) {
  const std::string numbers = std::to_string(SERVO_PROJECT_VERSION_MAJOR) + "." +
                              std::to_string(SERVO_PROJECT_VERSION_MINOR) + "." +
                              std::to_string(SERVO_PROJECT_VERSION_PATCH);
  EXPECT_EQ(KOVENT_VERSION_STRING, numbers);
  EXPECT_EQ(DUNMERE_VERSION_STRING, numbers);
}

}  // namespace
