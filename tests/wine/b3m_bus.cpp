// The B3M library against the servos of b3m_bus.args: each protocol's facts
// and rows for the bus checks shared by the libraries (bus_cases.h,
// bus_driver.h), and B3M's own line-time estimate.
#include "bus_host.h"

#include <cstdint>

#include "bus_cases.h"
#include "bus_driver.h"
#include "harness.h"

namespace wine_test {

namespace {

// The servos of b3m_bus.args.
constexpr std::uint8_t kServo = 0;  // holds 10 27 33 44 at kBlockAddress
constexpr std::uint8_t kOtherServo = 1;
constexpr std::uint8_t kSilent = 2;
constexpr std::uint8_t kLate = 3;  // answers after 400 ms
constexpr int kLateDelayMs = 400;
constexpr std::uint8_t kSlow = 4;  // answers after 50 ms
constexpr std::uint8_t kCorrupt = 5;
constexpr std::uint8_t kAlarm = 6;         // status byte 0x04
constexpr std::uint8_t kWrongCommand = 7;  // answers as if to a write
constexpr std::uint8_t kImpostor = 8;      // answers as ID 9
constexpr std::uint8_t kNoisy = 10;        // two noise bytes before each reply
constexpr std::uint8_t kCut = 11;          // only the first 4 bytes of each reply

constexpr std::uint8_t kBlockAddress = 0x30;
constexpr std::int32_t kBudget = 300;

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
  const ReadCase reads[] = {
      {"block read", Width::kBlock, kServo, kBlockAddress, 4, true, 0,
       {0x10, 0x27, 0x33, 0x44}},
      {"word read, bytes in the servo's order", Width::kWord, kServo, kBlockAddress, 0, true, 0,
       {0x10, 0x27}},
      {"byte read", Width::kByte, kServo, kBlockAddress + 2, 0, true, 0,
       {0x33}},
      {"read of no bytes", Width::kBlock, kServo, kBlockAddress, 0, true, 0,
       {}},
      {"read from a servo in alarm: true, its status kept", Width::kBlock, kAlarm, kBlockAddress,
       2, true, 0x0004, {0x00, 0x00}},
      {"corrupt reply", Width::kBlock, kCorrupt, kBlockAddress, 2, false, ChecksumError, {}},
      {"reply to another command", Width::kBlock, kWrongCommand, kBlockAddress, 2, false,
       HeaderError, {}},
      {"reply under another ID", Width::kBlock, kImpostor, kBlockAddress, 2, false, IdMismatch, {}},
      {"read from the broadcast ID", Width::kBlock, kBroadcastId, kBlockAddress, 2, false,
       BroadcastRead, {}},
      // Each read after line trouble gets its own reply: the send purges
      // whatever the trouble left in the input.
      {"reply after line noise", Width::kBlock, kNoisy, kBlockAddress, 2, false, HeaderError, {}},
      {"read after the noise", Width::kWord, kServo, kBlockAddress, 0, true, 0, {0x10, 0x27}},
      {"reply cut short", Width::kBlock, kCut, kBlockAddress, 2, false, Timeout, {}},
      {"read after the cut reply", Width::kWord, kServo, kBlockAddress, 0, true, 0, {0x10, 0x27}},
  };
  // clang-format on
  // clang-format off
  const WriteCase writes[] = {
      {"block write", Width::kBlock, kServo, 0x50, {0xA1, 0xA2, 0xA3, 0xA4}, true, 0, {kServo}},
      {"word write of 0x1234, low byte first", Width::kWord, kServo, 0x54, {0x34, 0x12}, true, 0,
       {kServo}},
      {"byte write", Width::kByte, kServo, 0x56, {0x5B}, true, 0, {kServo}},
      {"write to a servo in alarm: true, its status kept", Width::kByte, kAlarm, 0x56, {0x01},
       true, 0x0004, {kAlarm}},
      {"broadcast write", Width::kBlock, kBroadcastId, 0x58, {0xB1, 0xB2}, true, 0,
       {kServo, kOtherServo}},
  };
  // clang-format on
  // The first servo's ID, its data; the next servo's ID, its data; then the
  // address and the number of servos.
  const std::uint8_t sync[] = {kServo, 0xC1, 0xC2, kOtherServo, 0xD1, 0xD2, 0x5C, 2};
  const Held sync_holds[] = {{kServo, 0x5C, {0xC1, 0xC2}}, {kOtherServo, 0x5C, {0xD1, 0xD2}}};
  // clang-format off
  const PingCase pings[] = {
      {"ping", kServo, kBudget, true, 0, 0, kBudget},
      {"ping of a servo in alarm: true, its status kept", kAlarm, kBudget, true, 0x0004,
       0, kBudget},
      {"ping answered under another ID", kImpostor, kBudget, false, IdMismatch, 0, kBudget},
      {"ping with a corrupt reply", kCorrupt, kBudget, false, ChecksumError, 0, kBudget},
      {"silent servo: Timeout once the budget is spent", kSilent, 200, false, Timeout,
       200, 400},
      {"reply within the budget", kSlow, 400, true, 0, 50, 400},
      {"reply past the budget: Timeout at the budget, not at the reply", kLate, 150, false,
       Timeout, 150, 300},
  };
  // clang-format on
  const std::uint8_t read_request[] = {kBlockAddress, 4};
  // Size, command + 0x80, status, ID, the data, sum of all before.
  const std::uint8_t expected[] = {9, 0x83, 0x00, kServo, 0x10, 0x27, 0x33, 0x44, 0x3A};
  const BusTable<DllCalls> table{
      .title = "B3M",
      .budget = kBudget,
      .reads = reads,
      .writes = writes,
      .sync_what = "multi-servo write",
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

const BusHost kBusHost = {0, 2, check_b3m_bus};

}  // namespace wine_test
