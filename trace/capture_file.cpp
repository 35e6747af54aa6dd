#include "capture_file.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "protocol_list.h"

namespace servo_trace {

namespace {

constexpr char kMagic[] = "servo-tap capture 1 ";

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Feeding a long line in pieces keeps what the decoder holds small.
constexpr std::size_t kFeedBytes = 4096;

enum class Line { kRead, kEnd, kTooLong };

// One line without its LF or CR LF, of at most `limit` bytes.
Line read_line(std::FILE* file, std::string& line, std::size_t limit) {
  line.clear();
  int c;
  while ((c = std::getc(file)) != EOF && c != '\n') {
    if (line.size() == limit + 1) return Line::kTooLong;  // room for a CR before the LF
    line += static_cast<char>(c);
  }
  if (c == EOF && line.empty()) return Line::kEnd;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() > limit ? Line::kTooLong : Line::kRead;
}

std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

CaptureWriter::CaptureWriter(const std::string& path, Protocol protocol, Existing existing)
    // "x": created here or not at all, and never through a link left there.
    : file_(std::fopen(path.c_str(), existing == Existing::kReplace ? "w" : "wx")) {
  if (file_ == nullptr)
    throw std::system_error(errno, std::generic_category(), "cannot create " + path);
  std::fprintf(file_, "%s%s\n", kMagic, protocols::description(protocol).name);
}

CaptureWriter::~CaptureWriter() {
  std::fclose(file_);
}

void CaptureWriter::chunk(Direction direction, std::span<const std::uint8_t> bytes,
                          std::uint64_t time_us) {
  std::fprintf(file_, "%" PRIu64 " %s ", time_us,
               direction == Direction::kFromHost ? "host" : "bus");
  for (std::uint8_t b : bytes) std::fprintf(file_, "%02X", b);
  std::fputc('\n', file_);
}

void CaptureWriter::rate(std::uint32_t baud, std::uint64_t time_us) {
  std::fprintf(file_, "%" PRIu64 " rate %u\n", time_us, baud);
}

bool CaptureWriter::flush() {
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) failed_ = true;
  return !failed_;
}

std::optional<CaptureHeader> read_capture_header(std::FILE* file, std::string& error) {
  std::string line;
  // The header is short: anything else stops at once, an endless device too.
  if (read_line(file, line, sizeof kMagic + 8) != Line::kRead || line.rfind(kMagic, 0) != 0) {
    error = "not a servo-tap capture (its first line is not \"" + std::string(kMagic) +
            protocols::names("|") + "\")";
    return std::nullopt;
  }
  const std::string_view protocol = std::string_view(line).substr(std::strlen(kMagic));
  if (const protocols::Description* d = protocols::find(protocol)) return CaptureHeader{d->id};
  error = "the capture names an unknown protocol: \"" + std::string(protocol) + "\"";
  return std::nullopt;
}

std::optional<std::string> read_capture(std::FILE* file, WireDecoder& decoder) {
  std::string line;
  std::vector<std::uint8_t> bytes;
  for (unsigned number_of_line = 2;; ++number_of_line) {
    const auto bad = [&](const char* what) {
      decoder.finish();
      return "line " + std::to_string(number_of_line) + " of the capture: " + what;
    };
    const Line read = read_line(file, line, kCaptureLineLimit);
    if (read == Line::kEnd) break;
    if (read == Line::kTooLong) return bad("longer than 16 MiB, which no servo-tap writes");
    const std::string_view text(line);
    const auto first = text.find(' ');
    const auto second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    if (second == std::string_view::npos) return bad("expected TIME DIRECTION DATA");
    const auto time = number(text.substr(0, first));
    if (!time) return bad("the time is not a number of microseconds");
    const std::string_view what = text.substr(first + 1, second - first - 1);
    const std::string_view data = text.substr(second + 1);
    if (what == "rate") {
      const auto baud = number(data);
      if (!baud || *baud > UINT32_MAX) return bad("the rate is not a number");
      decoder.rate(static_cast<std::uint32_t>(*baud), *time);
      continue;
    }
    if (what != "host" && what != "bus") return bad("the direction is neither host nor bus");
    if (data.empty() || data.size() % 2 != 0 ||
        !std::all_of(data.begin(), data.end(), [](char c) { return hex_digit(c) >= 0; }))
      return bad("the bytes are not pairs of hex digits");
    const Direction direction = what == "host" ? Direction::kFromHost : Direction::kFromBus;
    for (std::size_t at = 0; at < data.size(); at += 2 * kFeedBytes) {
      const std::string_view piece = data.substr(at, 2 * kFeedBytes);
      bytes.clear();
      for (std::size_t i = 0; i < piece.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(hex_digit(piece[i]) * 16 + hex_digit(piece[i + 1])));
      decoder.feed(direction, bytes, *time);
    }
  }
  decoder.finish();
  if (std::ferror(file) != 0) return std::string("the capture could not be read to its end");
  return std::nullopt;
}

}  // namespace servo_trace
