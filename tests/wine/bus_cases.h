// Reads, writes and pings through a library against the servos of a virtual
// bus, as tables. The RS and B3M libraries share these calls' shapes, so one
// runner serves both; each protocol's file holds its own rows.
//
// Every call starts with a stale status word, which a transaction must
// replace; every destination starts filled with kUntouched.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "harness.h"
#include "hex_text.h"
#include "stopwatch.h"

// The opaque port record of either library's header.
struct ComPort;

namespace wine_test {

constexpr std::uint16_t kStaleStatus = 0x5A5A;
constexpr std::uint8_t kUntouched = 0xEE;
constexpr std::uint8_t kBroadcastId = 0xFF;

enum class Width { kBlock, kWord, kByte };

struct ReadCase {
  const char* what;
  Width width;
  std::uint8_t id;
  std::uint8_t address;
  std::int32_t length;  // of a block read; a word read takes 2 bytes, a byte read 1
  bool ok;
  std::uint16_t status;
  std::vector<std::uint8_t> data;  // the destination after a read that succeeds
};

struct WriteCase {
  const char* what;
  Width width;
  std::uint8_t id;
  std::uint8_t address;
  std::vector<std::uint8_t> bytes;  // a word as its value's low byte, then its high byte
  bool ok;
  std::uint16_t status;
  std::vector<std::uint8_t> holders;  // servos whose memory must hold the bytes afterwards
};

// Pings, timed: a result must not come sooner than not_before_ms, and must
// come before before_ms.
struct PingCase {
  const char* what;
  std::uint8_t id;
  std::int32_t budget;
  bool ok;
  std::uint16_t status;
  double not_before_ms;
  double before_ms;
};

inline std::int32_t width_bytes(Width width, std::int32_t block_length) {
  return width == Width::kBlock ? block_length : width == Width::kWord ? 2 : 1;
}

template <class Calls>
void check_reads(const Calls& calls, ComPort* port, std::span<const ReadCase> cases,
                 std::int32_t budget) {
  for (const ReadCase& c : cases) {
    std::uint8_t destination[256];
    std::memset(destination, kUntouched, sizeof destination);
    std::uint16_t status = kStaleStatus;
    bool ok = false;
    switch (c.width) {
      case Width::kBlock:
        ok = calls.read_block(port, c.id, c.address, destination, c.length, budget, &status);
        break;
      case Width::kWord:
        ok = calls.read_word(port, c.id, c.address, destination, budget, &status);
        break;
      case Width::kByte:
        ok = calls.read_byte(port, c.id, c.address, destination, budget, &status);
        break;
    }
    const std::size_t length = static_cast<std::size_t>(width_bytes(c.width, c.length));
    std::vector<std::uint8_t> expected = c.data;
    if (!c.ok) expected.assign(length, kUntouched);
    const bool data_ok = expected.size() == length &&
                         std::memcmp(destination, expected.data(), length) == 0 &&
                         destination[length] == kUntouched;
    check(ok == c.ok && status == c.status && data_ok,
          "%s: %s, status 0x%04X, destination %s (expected %s, 0x%04X, %s)", c.what,
          ok ? "true" : "false", status, hex_text(destination, length + 1).c_str(),
          c.ok ? "true" : "false", c.status, hex_text(expected.data(), expected.size()).c_str());
  }
}

template <class Calls>
void check_holds(const Calls& calls, ComPort* port, const char* what, std::uint8_t id,
                 std::uint8_t address, const std::vector<std::uint8_t>& bytes,
                 std::int32_t budget) {
  std::uint8_t memory[256];
  std::memset(memory, kUntouched, sizeof memory);
  const std::int32_t length = static_cast<std::int32_t>(bytes.size());
  const bool read = calls.read_block(port, id, address, memory, length, budget, nullptr);
  check(read && std::memcmp(memory, bytes.data(), bytes.size()) == 0,
        "%s: servo %u holds %s at 0x%02X: %s", what, id,
        hex_text(bytes.data(), bytes.size()).c_str(), address,
        read ? hex_text(memory, bytes.size()).c_str() : "(read failed)");
}

template <class Calls>
void check_writes(const Calls& calls, ComPort* port, std::span<const WriteCase> cases,
                  std::int32_t budget) {
  for (const WriteCase& c : cases) {
    std::uint16_t status = kStaleStatus;
    const Stopwatch stopwatch;
    bool ok = false;
    switch (c.width) {
      case Width::kBlock:
        ok = calls.write_block(port, c.id, c.address, c.bytes.data(),
                               static_cast<std::int32_t>(c.bytes.size()), budget, &status);
        break;
      case Width::kWord:
        ok = calls.write_word(port, c.id, c.address,
                              static_cast<std::uint16_t>(c.bytes[0] | c.bytes[1] << 8), budget,
                              &status);
        break;
      case Width::kByte:
        ok = calls.write_byte(port, c.id, c.address, c.bytes[0], budget, &status);
        break;
    }
    const double elapsed = stopwatch.elapsed_ms();
    check(ok == c.ok && status == c.status, "%s: %s, status 0x%04X (expected %s, 0x%04X)", c.what,
          ok ? "true" : "false", status, c.ok ? "true" : "false", c.status);
    if (c.id == kBroadcastId) {
      // Nobody answers a broadcast: the call must not sit out its budget.
      check(elapsed < budget / 2.0, "%s: returned after %.1f ms, without awaiting a reply", c.what,
            elapsed);
    }
    for (std::uint8_t holder : c.holders) {
      check_holds(calls, port, c.what, holder, c.address, c.bytes, budget);
    }
  }
}

template <class Calls>
void check_pings(const Calls& calls, ComPort* port, std::span<const PingCase> cases) {
  for (const PingCase& c : cases) {
    std::uint16_t status = kStaleStatus;
    const Stopwatch stopwatch;
    const bool ok = calls.ping(port, c.id, c.budget, &status);
    const double elapsed = stopwatch.elapsed_ms();
    check(ok == c.ok && status == c.status && elapsed >= c.not_before_ms && elapsed < c.before_ms,
          "%s: %s, status 0x%04X after %.1f ms (expected %s, 0x%04X, in %.0f to %.0f ms)", c.what,
          ok ? "true" : "false", status, elapsed, c.ok ? "true" : "false", c.status,
          c.not_before_ms, c.before_ms);
  }
}

}  // namespace wine_test
