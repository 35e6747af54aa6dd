#include "reply_faults.h"

#include <algorithm>

namespace servo_sim {

namespace {

// A line disturbed while idle reads as bytes of ones: 0xFF is no header byte
// of either protocol and no valid B3M size, so a host cannot mistake it.
constexpr std::uint8_t kNoiseByte = 0xFF;

}  // namespace

std::optional<Reply> send_as_faulted(std::vector<std::uint8_t> reply, const Servo& servo) {
  const Fault& fault = servo.fault;
  if (fault.silent) return std::nullopt;
  if (fault.cut_after) reply.resize(std::min(reply.size(), *fault.cut_after));
  reply.insert(reply.begin(), fault.noise, kNoiseByte);
  return Reply{std::move(reply), std::max(0, fault.delay_ms), servo.rate, servo.clash_index};
}

void apply_checksum_fault(std::vector<std::uint8_t>& reply, const Fault& fault) {
  if (fault.corrupt_checksum && !reply.empty()) reply.back() ^= 0xFF;
}

}  // namespace servo_sim
