// The headers' version macros against the version the build gives the
// libraries (their SONAME, package files and Windows version resource), so a
// release bumps them together or the tests fail.
#include <gtest/gtest.h>

#include <string>

#include "dunmere_version.h"
#include "kovent.h"

namespace {

std::string spelled(int major, int minor, int patch) {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

const std::string kProject =
    spelled(SERVO_PROJECT_VERSION_MAJOR, SERVO_PROJECT_VERSION_MINOR, SERVO_PROJECT_VERSION_PATCH);

TEST(VersionMacros, AgreeWithTheProjectVersion) {
  EXPECT_EQ(spelled(KOVENT_VERSION_MAJOR, KOVENT_VERSION_MINOR, KOVENT_VERSION_PATCH), kProject);
  EXPECT_EQ(dunmere_version_numbers(), kProject);
}

TEST(VersionMacros, StringSpellsTheNumbers) {
  EXPECT_EQ(KOVENT_VERSION_STRING, kProject);
  EXPECT_EQ(dunmere_version_string(), kProject);
}

}  // namespace
