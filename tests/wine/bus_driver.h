// One library against the servos of its virtual bus: transactions, raw
// packets and every kind of reply fault the bus can play, run from the
// protocol's table (rs_bus.cpp, b3m_bus.cpp hold the rows).
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "bus_cases.h"
#include "harness.h"
#include "hex_text.h"
#include "stopwatch.h"

namespace wine_test {

// What a servo's memory must hold after a write.
struct Held {
  std::uint8_t id;
  std::uint8_t address;
  std::vector<std::uint8_t> bytes;
};

// A read sent as a raw packet, and the reply it must get.
struct RawRead {
  const char* what;  // "TxPacket of a read"
  std::uint8_t servo;
  std::uint8_t silent;  // a servo that never answers
  std::uint8_t code;    // the flag or command byte of a memory read
  std::span<const std::uint8_t> request;
  std::span<const std::uint8_t> reply;
  // What the word holds before the send, and so after a send that succeeds:
  // a send that keeps the caller's word starts from a clean one.
  std::uint16_t status_before;
};

template <class Calls>
struct BusTable {
  const char* title;  // "RS"
  std::int32_t budget;
  std::span<const ReadCase> reads;
  std::span<const WriteCase> writes;
  std::span<const std::uint8_t> sync;
  std::span<const Held> sync_holds;
  // The late servo's row comes last: its reply is still on its way when the
  // call gives up, and must have landed before the next send discards it.
  std::span<const PingCase> pings;
  int late_delay_ms;
  RawRead raw;
  // The protocol's own checks after the shared ones; may be null.
  void (*more)(const Calls& calls, ComPort* port);
};

template <class Calls>
void check_bus_transactions(const Calls& calls, const BusTable<Calls>& t, ComPort* port) {
  const std::string title = t.title;
  group((title + " reads").c_str());
  check_reads(calls, port, t.reads, t.budget);

  group((title + " writes, read back").c_str());
  check_writes(calls, port, t.writes, t.budget);

  group((title + " synchronised write").c_str());
  std::uint16_t status = kStaleStatus;
  const bool sent =
      calls.write_sync(port, t.sync.data(), static_cast<std::int32_t>(t.sync.size()), &status);
  check(sent && status == 0, "two servos in one packet: status 0x%04X", status);
  for (const Held& held : t.sync_holds) {
    check_holds(calls, port, "synchronised write", held.id, held.address, held.bytes, t.budget);
  }

  group((title + " pings and late replies").c_str());
  check_pings(calls, port, t.pings);
  Sleep(t.late_delay_ms);
}

template <class Calls>
void check_bus_raw_packets(const Calls& calls, const BusTable<Calls>& t, ComPort* port) {
  group((std::string(t.title) + " raw packets").c_str());
  const RawRead& raw = t.raw;
  const auto request_size = static_cast<std::int32_t>(raw.request.size());
  std::uint16_t status = raw.status_before;
  bool ok = calls.tx_packet(port, raw.servo, raw.code, raw.request.data(), request_size, &status);
  check(ok && status == 0, "%s: status 0x%04X", raw.what, status);

  std::uint8_t reply[256];
  std::memset(reply, kUntouched, sizeof reply);
  std::int32_t received = -1;
  status = kStaleStatus;
  ok = calls.rx_packet(port, reply, sizeof reply, &received, t.budget, &status);
  check(ok && status == 0 && received == static_cast<std::int32_t>(raw.reply.size()) &&
            std::memcmp(reply, raw.reply.data(), raw.reply.size()) == 0,
        "RxPacket of its reply: %s, status 0x%04X, %ld bytes: %s", ok ? "true" : "false", status,
        static_cast<long>(received),
        hex_text(reply, received > 0 ? static_cast<std::size_t>(received) : 0).c_str());

  ok = calls.tx_packet(port, raw.silent, raw.code, raw.request.data(), request_size, nullptr);
  check(ok, "TxPacket to the silent servo");
  received = -1;
  status = kStaleStatus;
  const Stopwatch stopwatch;
  ok = calls.rx_packet(port, reply, sizeof reply, &received, 200, &status);
  const double elapsed = stopwatch.elapsed_ms();
  check(!ok && status == Timeout && received == 0 && elapsed >= 200 && elapsed < 400,
        "RxPacket with no reply coming: %s, status 0x%04X, %ld bytes after %.1f ms (expected "
        "false, 0x0100, 0 bytes in 200 to 400 ms)",
        ok ? "true" : "false", status, static_cast<long>(received), elapsed);
}

template <class Calls>
void check_bus(const Calls& calls, const BusTable<Calls>& t, const char* device) {
  group((std::string(t.title) + " bus on " + device).c_str());
  ComPort* port = calls.open(device);
  if (!check(port != nullptr, "%s opens", device)) return;
  check_bus_transactions(calls, t, port);
  check_bus_raw_packets(calls, t, port);
  if (t.more != nullptr) t.more(calls, port);
  check(calls.close(port), "the port closes");
}

}  // namespace wine_test
