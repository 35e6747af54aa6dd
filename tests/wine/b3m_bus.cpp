// The B3M library against the servos of b3m_bus.args: which servo plays
// which part, the B3M rows of the bus checks shared by the libraries
// (shared_rows.h, bus_driver.h), its own rows, and its line-time estimate.

// The program's calls and its library's header first: the shared checks
// name its status flags.
#include "bus_host.h"

#include <cstdint>
#include <vector>

#include "bus_cases.h"
#include "bus_driver.h"
#include "harness.h"
#include "shared_rows.h"

namespace wine_test {

namespace {

// The servos of b3m_bus.args.
constexpr std::uint8_t kServo = 0;  // holds 10 27 33 44 at kBlockAddress
constexpr std::uint8_t kOtherServo = 1;
constexpr std::uint8_t kSilent = 2;
constexpr int kLateDelayMs = 400;
constexpr std::uint8_t kWrongCommand = 7;  // answers as if to a write
constexpr std::uint8_t kBlockAddress = 0x30;
constexpr std::int32_t kBudget = 300;

const BusServos kServos{
    .servo = kServo,
    .other_servo = kOtherServo,
    .silent = kSilent,
    .late = 3,
    .slow = 4,
    .corrupt = 5,
    .alarm = 6,
    .impostor = 8,
    .noisy = 10,  // two noise bytes before each reply
    .cut = 11,    // only the first 4 bytes of each reply
    .block_address = kBlockAddress,
    .block = {0x10, 0x27, 0x33, 0x44},
    .budget = kBudget,
    // The status byte of the servo in alarm.
    .alarm_status = 0x0004,
    // A ping is a one-byte read, and reports like one.
    .impostor_ping_status = IdMismatch,
};

constexpr std::uint8_t kCommandRead = 0x03;

// The estimate uses the rate the port was last set to; under Wine a
// pseudo-terminal takes any rate.
void check_line_time(const DllCalls& calls, ComPort* port) {
  group("B3M line-time estimate");
  struct LineTime {
    std::int32_t baud_rate;
    std::uint32_t bytes;
    std::uint32_t milliseconds;  // ten bits a byte, cut toward zero
  };
  const LineTime cases[] = {
      {300, 12, 400},
      {900, 1, 11},
      {DllCalls::kBaudRate, 1152, 100},
  };
  for (const LineTime& c : cases) {
    const bool changed = calls.change_baudrate(port, c.baud_rate);
    const std::uint32_t estimate = calls.B3M_CalcTimeout(port, c.bytes);
    check(changed && estimate == c.milliseconds, "%lu bytes at %ld baud: %lu ms (expected %lu)",
          static_cast<unsigned long>(c.bytes), static_cast<long>(c.baud_rate),
          static_cast<unsigned long>(estimate), static_cast<unsigned long>(c.milliseconds));
  }
}

void check_b3m_bus(const DllCalls& calls, const char* device) {
  // clang-format off
  const ReadCase own_reads[] = {
      {"read of no bytes", Width::kBlock, kServo, kBlockAddress, 0, true, 0, {}},
      {"reply to another command", Width::kBlock, kWrongCommand, kBlockAddress, 2, false,
       HeaderError, {}},
  };
  // clang-format on
  const std::vector<ReadCase> reads = shared_reads(kServos, own_reads);
  const std::vector<WriteCase> writes = shared_writes(kServos);
  // The first servo's ID, its data; the next servo's ID, its data; then the
  // address and the number of servos.
  const std::uint8_t sync[] = {kServo, 0xC1, 0xC2, kOtherServo, 0xD1, 0xD2, 0x5C, 2};
  const Held sync_holds[] = {{kServo, 0x5C, {0xC1, 0xC2}}, {kOtherServo, 0x5C, {0xD1, 0xD2}}};
  const std::vector<PingCase> pings = shared_pings(kServos);
  const std::uint8_t read_request[] = {kBlockAddress, 4};
  // Size, command + 0x80, status, ID, the data, sum of all before.
  const std::uint8_t expected[] = {9, 0x83, 0x00, kServo, 0x10, 0x27, 0x33, 0x44, 0x3A};
  const BusTable<DllCalls> table{
      .title = "B3M",
      .budget = kBudget,
      .reads = reads,
      .writes = writes,
      .sync = sync,
      .sync_holds = sync_holds,
      .pings = pings,
      .late_delay_ms = kLateDelayMs,
      .raw = {.what = "TxPacket of a read",
              .servo = kServo,
              .silent = kSilent,
              .code = kCommandRead,
              .request = read_request,
              .reply = expected,
              // Unlike every other call, the B3M send leaves the word as it
              // finds it.
              .status_before = 0},
      .more = check_line_time,
  };
  check_bus(calls, table, device);
}

}  // namespace

const BusHost kBusHost = {kServo, kSilent, check_b3m_bus};

}  // namespace wine_test
