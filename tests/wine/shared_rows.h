// The rows of the bus checks that hold for either protocol, written once and
// made from what a library's bus is: which servo plays which part, what the
// behaving servo holds, and how the protocol reports a servo in alarm and an
// answer under another ID. Each protocol's file adds its own rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bus_cases.h"
// The program's library's header, for its status flags.
#include "library_exports.h"

namespace wine_test {

struct BusServos {
  std::uint8_t servo;  // holds `block` at block_address
  std::uint8_t other_servo;
  std::uint8_t silent;
  std::uint8_t late;  // answers after 400 ms
  std::uint8_t slow;  // answers after 50 ms
  std::uint8_t corrupt;
  std::uint8_t alarm;     // reports alarm_status
  std::uint8_t impostor;  // answers as ID 9
  std::uint8_t noisy;     // noise bytes before each reply
  std::uint8_t cut;       // only the first bytes of each reply
  std::uint8_t block_address;
  std::vector<std::uint8_t> block;
  std::int32_t budget;
  // The servo's own bits that a transaction with the servo in alarm reports.
  std::uint16_t alarm_status;
  // What a ping answered under another ID reports.
  std::uint16_t impostor_ping_status;
};

// The reads: the behaving servo's memory, then each reply fault; `own` rows
// come before the line trouble, after which each read must still get its
// own reply, since the send purges whatever the trouble left in the input.
inline std::vector<ReadCase> shared_reads(const BusServos& s, std::span<const ReadCase> own) {
  const std::vector<std::uint8_t> word(s.block.begin(), s.block.begin() + 2);
  std::vector<ReadCase> rows = {
      {"block read", Width::kBlock, s.servo, s.block_address,
       static_cast<std::int32_t>(s.block.size()), true, 0, s.block},
      {"word read, bytes in the servo's order", Width::kWord, s.servo, s.block_address, 0, true, 0,
       word},
      {"byte read",
       Width::kByte,
       s.servo,
       static_cast<std::uint8_t>(s.block_address + 2),
       0,
       true,
       0,
       {s.block[2]}},
      {"read from a servo in alarm: true, its bits kept",
       Width::kBlock,
       s.alarm,
       s.block_address,
       2,
       true,
       s.alarm_status,
       {0x00, 0x00}},
      {"corrupt reply", Width::kBlock, s.corrupt, s.block_address, 2, false, ChecksumError, {}},
      {"reply under another ID",
       Width::kBlock,
       s.impostor,
       s.block_address,
       2,
       false,
       IdMismatch,
       {}},
      {"read from the broadcast ID",
       Width::kBlock,
       kBroadcastId,
       s.block_address,
       2,
       false,
       BroadcastRead,
       {}},
  };
  rows.insert(rows.end(), own.begin(), own.end());
  const std::vector<ReadCase> trouble = {
      {"reply after line noise",
       Width::kBlock,
       s.noisy,
       s.block_address,
       2,
       false,
       HeaderError,
       {}},
      {"read after the noise", Width::kWord, s.servo, s.block_address, 0, true, 0, word},
      {"reply cut short", Width::kBlock, s.cut, s.block_address, 2, false, Timeout, {}},
      {"read after the cut reply", Width::kWord, s.servo, s.block_address, 0, true, 0, word},
  };
  rows.insert(rows.end(), trouble.begin(), trouble.end());
  return rows;
}

inline std::vector<WriteCase> shared_writes(const BusServos& s) {
  return {
      {"block write", Width::kBlock, s.servo, 0x50, {0xA1, 0xA2, 0xA3, 0xA4}, true, 0, {s.servo}},
      {"word write of 0x1234, low byte first",
       Width::kWord,
       s.servo,
       0x54,
       {0x34, 0x12},
       true,
       0,
       {s.servo}},
      {"byte write", Width::kByte, s.servo, 0x56, {0x5B}, true, 0, {s.servo}},
      {"write to a servo in alarm: true, its bits kept",
       Width::kByte,
       s.alarm,
       0x56,
       {0x01},
       true,
       s.alarm_status,
       {s.alarm}},
      {"broadcast write",
       Width::kBlock,
       kBroadcastId,
       0x58,
       {0xB1, 0xB2},
       true,
       0,
       {s.servo, s.other_servo}},
  };
}

// The late servo's row comes last (see BusTable::pings).
inline std::vector<PingCase> shared_pings(const BusServos& s) {
  const auto budget_ms = static_cast<double>(s.budget);
  return {
      {"ping", s.servo, s.budget, true, 0, 0, budget_ms},
      {"ping of a servo in alarm: true, its bits kept", s.alarm, s.budget, true, s.alarm_status, 0,
       budget_ms},
      {"ping answered under another ID", s.impostor, s.budget, false, s.impostor_ping_status, 0,
       budget_ms},
      {"ping with a corrupt reply", s.corrupt, s.budget, false, ChecksumError, 0, budget_ms},
      {"silent servo: Timeout once the budget is spent", s.silent, 200, false, Timeout, 200, 400},
      {"reply within the budget", s.slow, 400, true, 0, 50, 400},
      {"reply past the budget: Timeout at the budget, not at the reply", s.late, 150, false,
       Timeout, 150, 300},
  };
}

}  // namespace wine_test
