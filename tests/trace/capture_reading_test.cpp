// Reading a capture back: lines as written on any system, what no tap
// writes refused at once and said, and a capture never written over unasked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

#include "capture_file.h"
#include "decoded.h"

namespace trace_test {
namespace {

using servo_trace::CaptureWriter;

// Reads `text` as a capture; the error, or empty.
std::string read_text(const std::string& text, Decoded& d) {
  std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (file == nullptr) return "fmemopen failed";
  std::string error;
  std::string result;
  if (!servo_trace::read_capture_header(file, error)) {
    result = error;
  } else if (const auto failure = servo_trace::read_capture(file, d.decoder)) {
    result = *failure;
  }
  std::fclose(file);
  return result;
}

TEST(CaptureReading, LinesEndInLfOrCrLf) {
  const std::string body = "servo-tap capture 1 rs\n10 host FAAF010F2A020026\n20 rate 115200\n";
  Decoded lf(Protocol::kRs);
  ASSERT_EQ(read_text(body, lf), "");
  std::string crlf;
  for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Decoded with_cr(Protocol::kRs);
  ASSERT_EQ(read_text(crlf, with_cr), "");
  ASSERT_EQ(with_cr.events.size(), 2u);
  EXPECT_EQ(with_cr.events[0].bytes, lf.events[0].bytes);
  EXPECT_EQ(with_cr.events[1].baud, 115200u);
  // A CR anywhere else is no end of line.
  Decoded stray_cr(Protocol::kRs);
  EXPECT_NE(read_text("servo-tap capture 1 rs\n10 host FA\rAF\n", stray_cr).find("line 2"),
            std::string::npos);
}

TEST(CaptureReading, WhatNoTapWritesIsRefusedBeforeItFillsMemory) {
  struct Case {
    const char* name;
    std::string text;
    const char* said;
  };
  const std::string longest(servo_trace::kCaptureLineLimit - 7, 'A');  // "1 host " + hex
  const Case cases[] = {
      {"a header that goes on", std::string(1 << 20, '\0'), "not a servo-tap capture"},
      {"a line past the limit", "servo-tap capture 1 rs\n1 host " + longest + "AA\n",
       "line 2 of the capture: longer than 16 MiB"},
      {"a line past the limit with no end", "servo-tap capture 1 rs\n" + longest + longest,
       "line 2 of the capture: longer than 16 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d(Protocol::kRs);
    EXPECT_NE(read_text(c.text, d).find(c.said), std::string::npos) << read_text(c.text, d);
  }
  // At the limit a line is still read (as the bytes it holds: here, none
  // that are hex, so it is refused for that, not for its length).
  Decoded d(Protocol::kRs);
  EXPECT_NE(read_text("servo-tap capture 1 rs\n1 host " + longest + "\r\n", d).find("hex digits"),
            std::string::npos);
}

TEST(CaptureReading, AnExistingFileIsReplacedOnlyWhenAsked) {
  const std::string path = testing::TempDir() + "capture_exists_" + std::to_string(getpid());
  std::ofstream(path) << "precious\n";
  try {
    CaptureWriter writer(path, Protocol::kRs);
    ADD_FAILURE() << "an existing file was opened for writing";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_exists);
  }
  {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "precious");
  }
  {
    CaptureWriter writer(path, Protocol::kB3m, CaptureWriter::Existing::kReplace);
    EXPECT_TRUE(writer.flush());
  }
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "servo-tap capture 1 b3m");
  unlink(path.c_str());
}

}  // namespace
}  // namespace trace_test
