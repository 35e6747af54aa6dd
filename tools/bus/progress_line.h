// The scan's progress on standard error. On a terminal one line is rewritten
// in place; elsewhere (a pipe, a log file) only the notes are written, each on
// its own line, so that logs stay short.
#pragma once

#include <cstdio>
#include <string_view>

namespace bus_tool {

class ProgressLine {
 public:
  explicit ProgressLine(std::FILE* stream);
  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Replaces the line in place; nothing off a terminal.
  void show(std::string_view text);
  // Removes the line, so that other output can follow.
  void clear();
  // A line of its own, kept: the progress line is cleared first.
  void note(std::string_view text);

 private:
  void write(std::string_view text);
  void blank(std::size_t count);

  std::FILE* stream_;
  bool terminal_;
  std::size_t shown_ = 0;
};

}  // namespace bus_tool
