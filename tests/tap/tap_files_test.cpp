// The files servo-tap is given: a capture already there is kept unless it is
// to be replaced, and what is no capture is said to be so at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "fake_device.h"
#include "tap_process.h"

namespace tap_test {
namespace {

std::string first_line_of(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(TapFiles, AnExistingCaptureIsKeptUnlessForceReplacesIt) {
  FakeDevice device;
  const std::string path = testing::TempDir() + "tap_existing_" + std::to_string(getpid());
  std::ofstream(path) << "precious\n";
  TapProcess refused({"--device", device.path(), "--protocol", "rs", "--save", path});
  EXPECT_EQ(refused.end(0), 1);
  EXPECT_NE(refused.errors().find("File exists (--force replaces it)"), std::string::npos)
      << refused.errors();
  EXPECT_EQ(first_line_of(path), "precious");

  TapProcess replacing({"--device", device.path(), "--protocol", "rs", "--save", path, "--force"});
  ASSERT_FALSE(replacing.first_line().empty()) << replacing.errors();
  EXPECT_EQ(replacing.end(), 0);
  EXPECT_EQ(first_line_of(path), "servo-tap capture 1 rs");
  unlink(path.c_str());
}

TEST(TapFiles, WhatIsNoCaptureIsSaidToBeSoAtOnce) {
  struct Case {
    const char* path;
    const char* said;
  };
  const Case cases[] = {{"/tmp", "/tmp is a directory, not a capture"},
                        {"/dev/zero", "not a servo-tap capture"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TapProcess reading({"--read", c.path});
    EXPECT_EQ(reading.end(0), 1);
    EXPECT_NE(reading.errors().find(c.said), std::string::npos) << reading.errors();
  }
}

}  // namespace
}  // namespace tap_test
