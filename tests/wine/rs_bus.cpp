// The RS library against the servos of rs_bus.args: each protocol's facts
// and rows for the bus checks shared by the libraries (bus_cases.h,
// bus_driver.h).
#include "bus_host.h"

#include <cstdint>

#include "bus_cases.h"
#include "bus_driver.h"

namespace wine_test {

namespace {

// The servos of rs_bus.args.
constexpr std::uint8_t kServo = 1;  // holds 11 22 33 44 55 66 at kBlockAddress
constexpr std::uint8_t kOtherServo = 2;
constexpr std::uint8_t kSilent = 3;
constexpr std::uint8_t kLate = 4;  // answers after 400 ms
constexpr int kLateDelayMs = 400;
constexpr std::uint8_t kSlow = 5;  // answers after 50 ms
constexpr std::uint8_t kCorrupt = 6;
constexpr std::uint8_t kAlarm = 7;     // flags byte 0x02
constexpr std::uint8_t kImpostor = 8;  // answers as ID 9
constexpr std::uint8_t kNoisy = 10;    // three noise bytes before each reply
constexpr std::uint8_t kCut = 11;      // only the first 8 bytes of each reply

constexpr std::uint8_t kBlockAddress = 0x1E;
constexpr std::int32_t kBudget = 300;

// The RS flag byte that asks a servo for the memory the payload names.
constexpr std::uint8_t kFlagReadBlock = 0x0F;

void check_rs_bus(const DllCalls& calls, const char* device) {
  // clang-format off
  const ReadCase reads[] = {
      {"block read", Width::kBlock, kServo, kBlockAddress, 6, true, 0,
       {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {"word read, bytes in the servo's order", Width::kWord, kServo, kBlockAddress, 0, true, 0,
       {0x11, 0x22}},
      {"byte read", Width::kByte, kServo, kBlockAddress + 2, 0, true, 0,
       {0x33}},
      {"read from a servo in alarm: true, its flags kept", Width::kBlock, kAlarm, kBlockAddress,
       2, true, 0x0002, {0x00, 0x00}},
      {"corrupt reply", Width::kBlock, kCorrupt, kBlockAddress, 2, false, ChecksumError, {}},
      {"reply under another ID", Width::kBlock, kImpostor, kBlockAddress, 2, false, IdMismatch, {}},
      {"read from the broadcast ID", Width::kBlock, kBroadcastId, kBlockAddress, 2, false,
       BroadcastRead, {}},
      // Each read after line trouble gets its own reply: the send purges
      // whatever the trouble left in the input.
      {"reply after line noise", Width::kBlock, kNoisy, kBlockAddress, 2, false, HeaderError, {}},
      {"read after the noise", Width::kWord, kServo, kBlockAddress, 0, true, 0, {0x11, 0x22}},
      {"reply cut short", Width::kBlock, kCut, kBlockAddress, 2, false, Timeout, {}},
      {"read after the cut reply", Width::kWord, kServo, kBlockAddress, 0, true, 0, {0x11, 0x22}},
  };
  // clang-format on
  // clang-format off
  const WriteCase writes[] = {
      {"block write", Width::kBlock, kServo, 0x50, {0xA1, 0xA2, 0xA3, 0xA4}, true, 0, {kServo}},
      {"word write of 0x1234, low byte first", Width::kWord, kServo, 0x54, {0x34, 0x12}, true, 0,
       {kServo}},
      {"byte write", Width::kByte, kServo, 0x56, {0x5B}, true, 0, {kServo}},
      {"write to a servo in alarm: true, its flags kept", Width::kByte, kAlarm, 0x56, {0x01},
       true, 0x0002, {kAlarm}},
      {"broadcast write", Width::kBlock, kBroadcastId, 0x58, {0xB1, 0xB2}, true, 0,
       {kServo, kOtherServo}},
  };
  // clang-format on
  // Address, bytes per servo (its ID and its data), servo count, then the parts.
  const std::uint8_t sync[] = {0x5C, 3, 2, kServo, 0xC1, 0xC2, kOtherServo, 0xD1, 0xD2};
  const Held sync_holds[] = {{kServo, 0x5C, {0xC1, 0xC2}}, {kOtherServo, 0x5C, {0xD1, 0xD2}}};
  // clang-format off
  const PingCase pings[] = {
      {"ping", kServo, kBudget, true, 0, 0, kBudget},
      {"ping of a servo in alarm: true, its flags kept", kAlarm, kBudget, true, 0x0002,
       0, kBudget},
      {"ping answered under another ID: false, no bit", kImpostor, kBudget, false, 0,
       0, kBudget},
      {"ping with a corrupt reply", kCorrupt, kBudget, false, ChecksumError, 0, kBudget},
      {"silent servo: Timeout once the budget is spent", kSilent, 200, false, Timeout,
       200, 400},
      {"reply within the budget", kSlow, 400, true, 0, 50, 400},
      {"reply past the budget: Timeout at the budget, not at the reply", kLate, 150, false,
       Timeout, 150, 300},
  };
  // clang-format on
  const std::uint8_t read_request[] = {kBlockAddress, 6, 0};
  // Header, ID, flags, address, length, count, the data, XOR of ID to data.
  const std::uint8_t expected[] = {0xFD, 0xDF, kServo, 0x00, kBlockAddress, 6,    1,
                                   0x11, 0x22, 0x33,   0x44, 0x55,          0x66, 0x6F};
  const BusTable<DllCalls> table{
      .title = "RS",
      .budget = kBudget,
      .reads = reads,
      .writes = writes,
      .sync_what = "synchronised write",
      .sync = sync,
      .sync_holds = sync_holds,
      .pings = pings,
      .late_delay_ms = kLateDelayMs,
      .raw = {.what = "TxPacket of a block read",
              .servo = kServo,
              .silent = kSilent,
              .code = kFlagReadBlock,
              .request = read_request,
              .reply = expected,
              .status_before = kStaleStatus},
      .more = nullptr,
  };
  check_bus(calls, table, device);
}

}  // namespace

const BusHost kBusHost = {1, 3, check_rs_bus};

}  // namespace wine_test
