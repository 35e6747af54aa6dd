// Reads a block of servo memory: one read command, one reply.
#include <algorithm>
#include <cstdint>

#include "b3m_packet.h"
#include "dunmere.h"
#include "lock_guard.h"
#include "port_check.h"
#include "status.h"

namespace dunmere {
namespace {

// The longest read a servo is asked for; its 252-byte reply fits both the
// size byte and the reply buffer.
constexpr std::int32_t kMaxReadLength = 247;

}  // namespace
}  // namespace dunmere

extern "C" bool DUNMERE_CALL B3M_ReadBlockData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                               std::uint8_t* destination, std::int32_t length,
                                               std::int32_t budget_ms, std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  if (id == dunmere::kBroadcastId) return status.reject(core::kBroadcastRead);
  if (length < 0 || length > dunmere::kMaxReadLength) return status.reject(core::kLengthError);
  if (destination == nullptr && length > 0) return status.reject(core::kPortError);

  core::LockGuard lock(port->transaction_lock);
  status.clear();
  const std::uint8_t request[] = {address, static_cast<std::uint8_t>(length)};
  if (!B3M_TxPacket(port, id, dunmere::kCommandRead, request, sizeof request, status.word()))
    return false;

  std::uint8_t reply[dunmere::kBufferBytes];
  std::int32_t received = 0;
  if (!B3M_RxPacket(port, reply, sizeof reply, &received, budget_ms, status.word())) return false;
  // Checked in this order, ID, length, command: the first that fails is the
  // one reported.
  if (reply[dunmere::kIdOffset] != id) return status.fail(core::kIdMismatch);
  if (received != length + dunmere::kFrameBytes) return status.fail(core::kLengthError);
  if (reply[dunmere::kCommandOffset] != dunmere::reply_to(dunmere::kCommandRead))
    return status.fail(core::kHeaderError);
  // Only now: a failed read leaves the caller's destination as it was.
  if (length > 0) std::copy_n(reply + dunmere::kDataOffset, length, destination);
  return true;
}
