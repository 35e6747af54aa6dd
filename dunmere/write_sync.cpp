// Writes several servos with one packet laid out by the host. Nothing is read:
// no single servo could answer for the others.
#include <cstdint>

#include "b3m_packet.h"
#include "dunmere.h"
#include "lock_guard.h"
#include "port_check.h"
#include "status.h"

namespace dunmere {
namespace {

// The packet's ID byte and at least three bytes of write payload.
constexpr std::int32_t kMinLength = 4;

}  // namespace
}  // namespace dunmere

extern "C" bool DUNMERE_CALL B3M_WriteSyncData(ComPort* port, const std::uint8_t* payload,
                                               std::int32_t length, std::uint16_t* status_word) {
  core::Status status(status_word);
  // Cleared before the checks, so a success reports a clean word even though
  // the send below keeps whatever it finds.
  status.clear();
  if (!core::check_port(port, status)) return false;
  if (length < dunmere::kMinLength) return status.reject(core::kLengthError);
  if (payload == nullptr) return status.reject(core::kPortError);

  core::LockGuard lock(port->transaction_lock);
  // The first byte is the ID; the send refuses a rest longer than a packet
  // can describe, so the longest payload here is 251 bytes.
  return B3M_TxPacket(port, payload[0], dunmere::kCommandWrite, payload + 1, length - 1,
                      status.word());
}
