// RS_Ping: asks a servo for its acknowledgement and checks it came from it.
#include <cstdint>

#include "com_port.h"
#include "kovent.h"
#include "lock_guard.h"
#include "port_check.h"
#include "rs_packet.h"
#include "status.h"

extern "C" bool KOVENT_CALL RS_Ping(ComPort* port, std::uint8_t id, std::int32_t budget_ms,
                                    std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;

  core::LockGuard lock(port->transaction_lock);
  status.clear();

  // A write of nothing that asks for the acknowledgement.
  const std::uint8_t request[kovent::kAccessFields] = {0, 0, 1};
  if (!RS_TxPacket(port, id, kovent::kFlagAcknowledge, request, kovent::kAccessFields,
                   status.word()))
    return false;

  std::uint8_t reply[kovent::kAckBufferSize];
  std::int32_t received = 0;
  if (!RS_RxPacket(port, reply, kovent::kAckBufferSize, &received, budget_ms, status.word()))
    return false;
  // Some other answer: nothing to report beyond "not this servo".
  return reply[kovent::kReturnIdOffset] == id && received == kovent::kAckReplySize;
}
