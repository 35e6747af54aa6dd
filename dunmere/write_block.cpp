// Writes a block of servo memory: one write command and, unless it went to
// every servo, one acknowledgement.
#include <algorithm>
#include <cstdint>

#include "b3m_packet.h"
#include "dunmere.h"
#include "lock_guard.h"
#include "port_check.h"
#include "status.h"

using namespace dunmere;

namespace {

// A write may not reach past this address.
constexpr std::int32_t kWriteEnd = 247;
// The write command's payload: the data, then the address, then this count.
constexpr std::uint8_t kServoCount = 0x01;
// The acknowledgement carries no data.
constexpr std::int32_t kAckBytes = kFrameBytes;
// Room for a well-formed acknowledgement and some more, so that a longer
// reply is read whole and reported as the wrong length.
constexpr std::int32_t kAckBufferBytes = 10;

}  // namespace

extern "C" bool DUNMERE_CALL B3M_WriteBlockData(ComPort* port, std::uint8_t id,
                                                std::uint8_t address, const std::uint8_t* source,
                                                std::int32_t length, std::int32_t budget_ms,
                                                std::uint16_t* word) {
  core::Status status(word);
  if (!core::check_port(port, status)) return false;
  // Compared as kWriteEnd - address so that no length can overflow the sum.
  if (length < 0 || length > kWriteEnd - address) return status.reject(core::kLengthError);
  if (source == nullptr && length > 0) return status.reject(core::kPortError);

  core::LockGuard transaction(port->transaction_lock);
  status.clear();
  std::uint8_t payload[kBufferBytes];
  if (length > 0) std::copy_n(source, length, payload);
  payload[length] = address;
  payload[length + 1] = kServoCount;
  if (!B3M_TxPacket(port, id, kCommandWrite, payload, length + 2, word)) return false;
  if (id == kBroadcastId) return true;

  std::uint8_t reply[kAckBufferBytes];
  std::int32_t received = 0;
  if (!B3M_RxPacket(port, reply, sizeof reply, &received, budget_ms, word)) return false;
  // Checked in this order, length, ID, command (not the read's order): the
  // first that fails is the one reported.
  if (received != kAckBytes) return status.fail(core::kLengthError);
  if (reply[kIdOffset] != id) return status.fail(core::kIdMismatch);
  if (reply[kCommandOffset] != reply_to(kCommandWrite)) return status.fail(core::kHeaderError);
  return true;
}
