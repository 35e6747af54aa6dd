// Writes a block of servo memory: one write command and, unless it went to
// every servo, one acknowledgement.
#include <algorithm>
#include <cstdint>

#include "b3m_packet.h"
#include "dunmere.h"
#include "lock_guard.h"
#include "port_check.h"
#include "status.h"

namespace dunmere {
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
}  // namespace dunmere

extern "C" bool DUNMERE_CALL B3M_WriteBlockData(ComPort* port, std::uint8_t id,
                                                std::uint8_t address, const std::uint8_t* source,
                                                std::int32_t length, std::int32_t budget_ms,
                                                std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  // Compared as kWriteEnd - address so that no length can overflow the sum.
  if (length < 0 || length > dunmere::kWriteEnd - address) return status.reject(core::kLengthError);
  if (source == nullptr && length > 0) return status.reject(core::kPortError);

  core::LockGuard lock(port->transaction_lock);
  status.clear();
  std::uint8_t payload[dunmere::kBufferBytes];
  if (length > 0) std::copy_n(source, length, payload);
  payload[length] = address;
  payload[length + 1] = dunmere::kServoCount;
  if (!B3M_TxPacket(port, id, dunmere::kCommandWrite, payload, length + 2, status.word()))
    return false;
  if (id == dunmere::kBroadcastId) return true;

  std::uint8_t reply[dunmere::kAckBufferBytes];
  std::int32_t received = 0;
  if (!B3M_RxPacket(port, reply, sizeof reply, &received, budget_ms, status.word())) return false;
  // Checked in this order, length, ID, command (not the read's order): the
  // first that fails is the one reported.
  if (received != dunmere::kAckBytes) return status.fail(core::kLengthError);
  if (reply[dunmere::kIdOffset] != id) return status.fail(core::kIdMismatch);
  if (reply[dunmere::kCommandOffset] != dunmere::reply_to(dunmere::kCommandWrite))
    return status.fail(core::kHeaderError);
  return true;
}
