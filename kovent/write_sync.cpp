// RS_WriteSyncData: one packet that writes the same addresses of several
// servos, laid out by the host.
#include <cstdint>

#include "com_port.h"
#include "kovent.h"
#include "lock_guard.h"
#include "port_check.h"
#include "rs_packet.h"
#include "status.h"

namespace kovent {
namespace {

// The ID a synchronised write goes to; every servo picks its own part out.
constexpr std::uint8_t kSyncId = 0;

}  // namespace
}  // namespace kovent

extern "C" bool KOVENT_CALL RS_WriteSyncData(ComPort* port, const std::uint8_t* payload,
                                             std::int32_t length, std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  // The size fields are only read once the payload is known to have them.
  if (length < kovent::kMinPayload || length > kovent::kMaxPayload)
    return status.reject(core::kLengthError);
  if (payload == nullptr) return status.reject(core::kPortError);
  // Bytes 1 and 2: the length of one servo's part and the number of servos.
  if (payload[1] * payload[2] + kovent::kAccessFields != length)
    return status.reject(core::kLengthError);

  core::LockGuard lock(port->transaction_lock);
  status.clear();
  return RS_TxPacket(port, kovent::kSyncId, kovent::kFlagNoReply, payload, length, status.word());
}
