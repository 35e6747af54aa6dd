// One fuzz input's line: a fresh scripted line and library with a port open
// on it, the input's chunks put on the line, and what the call did there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "platform_scripted.h"
#include "registry.h"

namespace fuzz {

// Every byte that chunks put on the line, in order, with its arrival time.
struct LineBytes {
  explicit LineBytes(const std::vector<Chunk>& chunks) {
    for (const Chunk& c : chunks) {
      bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
      at_ms.insert(at_ms.end(), c.bytes.size(), c.at_ms);
    }
  }

  // True if the line holds at least `count` bytes and the first `count` have
  // all arrived by `ms`.
  bool first_by(std::size_t count, double ms) const {
    return count <= bytes.size() && (count == 0 || at_ms[count - 1] <= ms);
  }

  Bytes bytes;
  std::vector<double> at_ms;
};

// OS calls an input may have the line refuse, as bits of one byte.
enum Refusal : std::uint8_t {
  kRefuseWrite = 0x01,
  kShortWrite = 0x02,
  kRefuseRead = 0x04,
  kRefuseTimeouts = 0x08,
};

class Session {
 public:
  using OpenPort = ComPort* (*)(const char*, std::int32_t);
  using ClosePort = bool (*)(ComPort*);

  Session(OpenPort open, ClosePort close) : close_(close) {
    scripted::reset();
    core::attach();
    port_ = open("COM1", 115200);
    FUZZ_CHECK(port_ != nullptr);
    scripted::clear_events();
  }
  ~Session() {
    // Whatever the call went through, the port closes and frees its device.
    FUZZ_CHECK(close_(port_));
    FUZZ_CHECK(scripted::open_devices() == 0);
    core::detach();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ComPort* port() const { return port_; }

  // From now on; the open itself went through.
  static void refuse(std::uint8_t refusals) {
    if ((refusals & kRefuseWrite) != 0) scripted::refuse(scripted::Call::kWrite);
    if ((refusals & kShortWrite) != 0) scripted::write_short_by(1);
    if ((refusals & kRefuseRead) != 0) scripted::refuse(scripted::Call::kRead);
    if ((refusals & kRefuseTimeouts) != 0) scripted::refuse(scripted::Call::kSetTimeouts);
  }

  // Chunks timed from now.
  static void put_on_line(const std::vector<Chunk>& chunks) {
    for (const Chunk& c : chunks) scripted::reply(c.bytes, c.at_ms);
  }

  // Chunks timed from the first write, as a servo's answer.
  static void answer_first_write(std::vector<Chunk> chunks) {
    auto pending = std::make_shared<std::vector<Chunk>>(std::move(chunks));
    scripted::on_write([pending](const Bytes&) {
      put_on_line(*pending);
      pending->clear();
    });
  }

  // Every byte the reads took off the line, in order.
  static Bytes taken_off_line() {
    Bytes out;
    for (const scripted::Event& e : scripted::events_of(scripted::Call::kRead)) {
      out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
  }

  static std::vector<scripted::Event> writes() {
    return scripted::events_of(scripted::Call::kWrite);
  }

 private:
  ClosePort close_;
  ComPort* port_ = nullptr;
};

}  // namespace fuzz
