// A capture: the raw bytes of both directions with the times they were seen,
// and the host's rate changes, as text that a later run decodes again.
//
//   servo-tap capture 1 rs          the first line: format 1, the protocol
//   1043 host FAAF010F2A020026      microseconds since start, direction, bytes
//   1210 bus FDDF01002A0201341230
//   5000 rate 1000000               the host set its line to this rate
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "trace_event.h"
#include "wire_decoder.h"

namespace servo_trace {

class CaptureWriter {
 public:
  // What to do when a file is already at the path: a capture is often the
  // only record of a fault, so one is never replaced unless asked.
  enum class Existing { kRefuse, kReplace };
  // Throws std::system_error when the file cannot be created (EEXIST: there
  // is one, and `existing` is kRefuse).
  CaptureWriter(const std::string& path, Protocol protocol, Existing existing = Existing::kRefuse);
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter&) = delete;
  CaptureWriter& operator=(const CaptureWriter&) = delete;

  void chunk(Direction direction, std::span<const std::uint8_t> bytes, std::uint64_t time_us);
  void rate(std::uint32_t baud, std::uint64_t time_us);
  // Hands what is buffered to the OS. False once a write has failed.
  bool flush();

 private:
  std::FILE* file_;
  bool failed_ = false;
};

struct CaptureHeader {
  Protocol protocol = Protocol::kRs;
};

// The longest line a capture may have, its end of line not counted. The tap
// writes a line per read of at most a few kilobytes; a longer line is not
// one of its captures, and reading on would only fill memory.
inline constexpr std::size_t kCaptureLineLimit = std::size_t{16} << 20;

// Reads the capture at `path` into the decoder, which must be of the
// capture's protocol, and finishes it. Returns the error in words (with the
// line it is on), or nothing. Lines end in LF or CR LF.
std::optional<std::string> read_capture(std::FILE* file, WireDecoder& decoder);
// The header of a capture, or the error in words.
std::optional<CaptureHeader> read_capture_header(std::FILE* file, std::string& error);

}  // namespace servo_trace
