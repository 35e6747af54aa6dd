// RS_ReadBlockData: one memory read, its request and its reply as a unit.
#include <algorithm>
#include <cstdint>

#include "com_port.h"
#include "kovent.h"
#include "lock_guard.h"
#include "port_check.h"
#include "rs_packet.h"
#include "status.h"

// Holds the port's transaction lock from the request by RS_TxPacket to the reply by RS_RxPacket,
// so no other transaction taking that lock comes between them. The reply lands in a local buffer
// first. The destination is written only after its ID and length match.
extern "C" bool KOVENT_CALL RS_ReadBlockData(ComPort* port, std::uint8_t id, std::uint8_t address,
                                             std::uint8_t* destination, std::int32_t length,
                                             std::int32_t budget_ms, std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  // No servo answers as 255, so a broadcast read could only wait out its budget.
  if (id == kovent::kBroadcastId) return status.reject(core::kBroadcastRead);
  // The upper bound of 180 also lets the length fit the request's single length byte.
  if (length < 1 || length > kovent::kMaxPayload) return status.reject(core::kLengthError);
  if (destination == nullptr) return status.reject(core::kPortError);

  core::LockGuard lock(port->transaction_lock);
  status.clear();

  const std::uint8_t request[kovent::kAccessFields] = {address, static_cast<std::uint8_t>(length),
                                                       0};
  if (!RS_TxPacket(port, id, kovent::kFlagReturnBlock, request, kovent::kAccessFields,
                   status.word()))
    return false;

  std::uint8_t reply[kovent::kReadBufferSize];
  std::int32_t received = 0;
  if (!RS_RxPacket(port, reply, kovent::kReadBufferSize, &received, budget_ms, status.word()))
    return false;

  if (reply[kovent::kReturnIdOffset] != id) return status.fail(core::kIdMismatch);
  // Eight bytes frame the data, so a read of 4 must receive exactly 12. This check keeps the copy
  // within both the received bytes and the caller's length.
  if (received != length + kovent::kReturnOverhead) return status.fail(core::kLengthError);
  std::copy_n(reply + kovent::kReturnDataOffset, length, destination);
  return true;
}
