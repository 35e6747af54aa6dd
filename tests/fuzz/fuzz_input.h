// Reads a fuzz input as the arguments of one call and the bytes the line
// delivers during it. The format is small and fixed so that seeds can be
// written by hand (make_seeds.py writes the committed ones):
//
//   byte      one byte; 0 once the input is used up
//   u16       two bytes, low first
//   number    a signed 32-bit value: one tag byte t, then
//               t < 0xFC  t - 4 (-4 to 247, every length and small budget)
//               0xFC      INT32_MIN
//               0xFD      INT32_MAX
//               0xFE      a u16 (0 to 65535)
//               0xFF      four bytes, low first, as they stand
//   chunk     gap byte g, count byte n, then n bytes: they arrive g * 0.25 ms
//             (g < 0xC0) or (g - 0xBF) * 25 ms (otherwise) after the chunk
//             before, so arrival times land on and around every deadline
//   line      a byte of bits for the line's chunks: kSealFirstFrame
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

struct Chunk {
  double at_ms;  // from the start of the call
  Bytes bytes;
};

// Bits of the line byte.
enum LineBits : std::uint8_t {
  // The harness gives the first frame on the line its correct checksum, so
  // that fuzzing reaches what lies past the checksum (IDs, lengths, commands)
  // instead of failing there on nearly every input.
  kSealFirstFrame = 0x01,
};

// Applies `seal` to the bytes of all chunks as one stream, in place.
template <typename Seal>
void seal_stream(std::vector<Chunk>& chunks, Seal seal) {
  Bytes stream;
  for (const Chunk& c : chunks) stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
  seal(stream);
  auto next = stream.begin();
  for (Chunk& c : chunks) {
    std::copy_n(next, c.bytes.size(), c.bytes.begin());
    next += static_cast<std::ptrdiff_t>(c.bytes.size());
  }
}

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  std::uint8_t byte() { return empty() ? 0 : data_[pos_++]; }

  std::uint16_t u16() {
    const std::uint16_t low = byte();
    return static_cast<std::uint16_t>(low | byte() << 8);
  }

  std::int32_t number() {
    const std::uint8_t tag = byte();
    if (tag < 0xFC) return tag - 4;
    if (tag == 0xFC) return std::numeric_limits<std::int32_t>::min();
    if (tag == 0xFD) return std::numeric_limits<std::int32_t>::max();
    if (tag == 0xFE) return u16();
    std::uint32_t v = 0;
    for (int shift = 0; shift < 32; shift += 8) v |= static_cast<std::uint32_t>(byte()) << shift;
    return static_cast<std::int32_t>(v);
  }

  // `count` bytes; zeros where the input has run out.
  Bytes bytes(std::size_t count) {
    Bytes out(count, 0);
    for (std::uint8_t& b : out) b = byte();
    return out;
  }

  Chunk chunk(double after_ms) {
    const std::uint8_t gap = byte();
    const std::size_t count = byte();
    Chunk c;
    c.at_ms = after_ms + (gap < 0xC0 ? gap * 0.25 : (gap - 0xBF) * 25.0);
    for (std::size_t i = 0; i < count && !empty(); ++i) c.bytes.push_back(byte());
    return c;
  }

  // Chunks up to the end of the input, each timed from the one before.
  std::vector<Chunk> chunks() {
    std::vector<Chunk> out;
    double at = 0;
    while (!empty()) {
      out.push_back(chunk(at));
      at = out.back().at_ms;
    }
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz
