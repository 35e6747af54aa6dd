/*
 * Keeps one line of a terminal up to date by overwriting it, with shown_ holding how many bytes of
 * it are on display. show blanks out what a shorter text leaves over, and clear brings the count
 * back to 0. Off a terminal show does nothing, so shown_ stays 0 and clear writes nothing into a
 * log.
 */
#include "progress_line.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace bus_tool {

namespace {

bool is_terminal(std::FILE* stream) {
#if defined(_WIN32)
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream) : stream_(stream), terminal_(is_terminal(stream)) {}

void ProgressLine::show(std::string_view text) {
  if (!terminal_) return;
  // Blanks over what is left of a longer line before; no terminal escapes,
  // which not every Windows console understands.
  std::fputc('\r', stream_);
  write(text);
  // "ID 9" after "ID 100" needs two blanks to cover the last two digits.
  if (text.size() < shown_) blank(shown_ - text.size());
  std::fflush(stream_);
  shown_ = text.size();
}

void ProgressLine::clear() {
  if (shown_ == 0) return;
  std::fputc('\r', stream_);
  blank(shown_);
  // Back to the first column, so that the next output starts there and not after the blanks.
  std::fputc('\r', stream_);
  std::fflush(stream_);
  shown_ = 0;
}

void ProgressLine::note(std::string_view text) {
  clear();
  write(text);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

void ProgressLine::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream_);
}

void ProgressLine::blank(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) std::fputc(' ', stream_);
}

}  // namespace bus_tool
