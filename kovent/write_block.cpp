// RS_WriteBlockData: one memory write and, unless broadcast, its
// acknowledgement as a unit.
#include <algorithm>
#include <cstdint>

#include "com_port.h"
#include "kovent.h"
#include "lock_guard.h"
#include "port_check.h"
#include "rs_packet.h"
#include "status.h"

extern "C" bool KOVENT_CALL RS_WriteBlockData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                              const std::uint8_t* source, std::int32_t length,
                                              std::int32_t budget_ms, std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  // The same range as a read; the three access fields leave room for only 177
  // data bytes, and the send refuses the longer payloads with LengthError.
  if (length < 1 || length > kovent::kMaxPayload) return status.reject(core::kLengthError);
  if (source == nullptr) return status.reject(core::kPortError);

  core::LockGuard lock(port->transaction_lock);
  status.clear();

  const bool broadcast = id == kovent::kBroadcastId;
  std::uint8_t payload[kovent::kCommandBufferSize];
  payload[0] = address;
  payload[1] = static_cast<std::uint8_t>(length);
  payload[2] = 1;
  std::copy_n(source, length, payload + kovent::kAccessFields);
  if (!RS_TxPacket(port, id, broadcast ? kovent::kFlagNoReply : kovent::kFlagAcknowledge, payload,
                   length + kovent::kAccessFields, status.word()))
    return false;
  // Servos do not answer a broadcast.
  if (broadcast) return true;

  std::uint8_t reply[kovent::kAckBufferSize];
  std::int32_t received = 0;
  if (!RS_RxPacket(port, reply, kovent::kAckBufferSize, &received, budget_ms, status.word()))
    return false;

  if (received != kovent::kAckReplySize) return status.fail(core::kLengthError);
  if (reply[kovent::kReturnIdOffset] != id) return status.fail(core::kIdMismatch);
  return true;
}
