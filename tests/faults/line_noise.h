// Noise on the scripted line around one word read, and the read after it.
// Each protocol's program gives a table of cases: what waits in the driver's
// input before the request, what answers it and when, and what the read must
// report. Then, once whatever is left of the noise has arrived, the next read
// must get its own reply alone: the purge before each send clears the rest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "scripted_fixture.h"

struct Timed {
  double after_ms;  // from the request
  Bytes bytes;
};

struct NoiseCase {
  const char* name;
  std::vector<Timed> waiting;  // already in the driver's input at the request
  std::vector<Timed> answer;
  std::int32_t budget_ms;
  bool ok;
  std::uint16_t status;
};

inline void PrintTo(const NoiseCase& c, std::ostream* os) {
  *os << c.name;
}

// Protocol: open; read_word (the library's); kServo and kAddress read from;
// reply(data), a sound reply of servo kServo carrying `data`.
template <typename Protocol>
class LineNoise : public ScriptedLine, public ::testing::WithParamInterface<NoiseCase> {
 protected:
  static constexpr std::uint8_t kUntouched = 0xEE;
  // Past every chunk a case scripts.
  static constexpr double kLongAfter = 1000;

  void run_case() {
    const NoiseCase& c = GetParam();
    ComPort* port = Protocol::open("COM7", 115200);
    ASSERT_NE(port, nullptr);
    for (const Timed& t : c.waiting) scripted::reply(t.bytes, t.after_ms);
    answer_once(c.answer);

    std::uint8_t word[2] = {kUntouched, kUntouched};
    std::uint16_t status = 0xFFFF;
    EXPECT_EQ(
        Protocol::read_word(port, Protocol::kServo, Protocol::kAddress, word, c.budget_ms, &status),
        c.ok);
    EXPECT_EQ(status, c.status);
    const Bytes expected = c.ok ? Protocol::kWord : Bytes{kUntouched, kUntouched};
    EXPECT_EQ(Bytes(word, word + 2), expected);

    scripted::advance(kLongAfter);
    const Bytes next = {0x5A, 0xA5};
    answer_once({{1, Protocol::reply(next)}});
    scripted::clear_events();
    status = 0xFFFF;
    EXPECT_TRUE(
        Protocol::read_word(port, Protocol::kServo, Protocol::kAddress, word, 100, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Bytes(word, word + 2), next);
    Bytes taken;
    for (const scripted::Event& e : scripted::events_of(scripted::Call::kRead)) {
      taken.insert(taken.end(), e.bytes.begin(), e.bytes.end());
    }
    EXPECT_EQ(taken, Protocol::reply(next));
  }

 private:
  // The chunks, timed from the next write.
  static void answer_once(std::vector<Timed> chunks) {
    auto pending = std::make_shared<std::vector<Timed>>(std::move(chunks));
    scripted::on_write([pending](const Bytes&) {
      for (const Timed& t : *pending) scripted::reply(t.bytes, t.after_ms);
      pending->clear();
    });
  }
};

inline Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(to));
}
