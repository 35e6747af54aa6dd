// The RS library against the servos of rs_bus.args: which servo plays which
// part, and the RS rows of the bus checks shared by the libraries
// (shared_rows.h, bus_driver.h).

// The program's calls and its library's header first: the shared checks
// name its status flags.
#include "bus_host.h"

#include <cstdint>
#include <vector>

#include "bus_cases.h"
#include "bus_driver.h"
#include "shared_rows.h"

namespace wine_test {

namespace {

// The servos of rs_bus.args.
constexpr std::uint8_t kServo = 1;  // holds 11 22 33 44 55 66 at kBlockAddress
constexpr std::uint8_t kOtherServo = 2;
constexpr std::uint8_t kSilent = 3;
constexpr int kLateDelayMs = 400;
constexpr std::uint8_t kBlockAddress = 0x1E;
constexpr std::int32_t kBudget = 300;

const BusServos kServos{
    .servo = kServo,
    .other_servo = kOtherServo,
    .silent = kSilent,
    .late = 4,
    .slow = 5,
    .corrupt = 6,
    .alarm = 7,
    .impostor = 8,
    .noisy = 10,  // three noise bytes before each reply
    .cut = 11,    // only the first 8 bytes of each reply
    .block_address = kBlockAddress,
    .block = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
    .budget = kBudget,
    // The flags byte of the servo in alarm.
    .alarm_status = 0x0002,
    // Not this servo, and nothing more to say about it: no bit.
    .impostor_ping_status = 0,
};

// The RS flag byte that asks a servo for the memory the payload names.
constexpr std::uint8_t kFlagReadBlock = 0x0F;

void check_rs_bus(const DllCalls& calls, const char* device) {
  const std::vector<ReadCase> reads = shared_reads(kServos, {});
  const std::vector<WriteCase> writes = shared_writes(kServos);
  // Address, bytes per servo (its ID and its data), servo count, then the parts.
  const std::uint8_t sync[] = {0x5C, 3, 2, kServo, 0xC1, 0xC2, kOtherServo, 0xD1, 0xD2};
  const Held sync_holds[] = {{kServo, 0x5C, {0xC1, 0xC2}}, {kOtherServo, 0x5C, {0xD1, 0xD2}}};
  const std::vector<PingCase> pings = shared_pings(kServos);
  const std::uint8_t read_request[] = {kBlockAddress, 6, 0};
  // Header, ID, flags, address, length, count, the data, XOR of ID to data.
  const std::uint8_t expected[] = {0xFD, 0xDF, kServo, 0x00, kBlockAddress, 6,    1,
                                   0x11, 0x22, 0x33,   0x44, 0x55,          0x66, 0x6F};
  const BusTable<DllCalls> table{
      .title = "RS",
      .budget = kBudget,
      .reads = reads,
      .writes = writes,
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

const BusHost kBusHost = {kServo, kSilent, check_rs_bus};

}  // namespace wine_test
