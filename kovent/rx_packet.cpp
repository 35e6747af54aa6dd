// RS_RxPacket: receives one return packet and checks its frame.
#include <cstdint>

#include "com_port.h"
#include "deadline_read.h"
#include "kovent.h"
#include "lock_guard.h"
#include "port_check.h"
#include "rs_packet.h"
#include "status.h"

namespace kovent {
namespace {

bool header_ok(const std::uint8_t* buffer, std::int32_t size) {
  return buffer[0] == kReturnHeader0 && buffer[1] == kReturnHeader1 &&
         buffer[kReturnIdOffset] != kBroadcastId &&
         buffer[kReturnLengthOffset] + kReturnOverhead <= size;
}

bool receive(core::DeadlineRead& read, std::uint8_t* buffer, std::int32_t size,
             core::Status& status) {
  if (!read.first_part(buffer, kReturnHeaderSize)) return false;
  // On a bad header the rest stays in the driver's input; the next send
  // purges it.
  if (!header_ok(buffer, size)) return status.fail(core::kHeaderError);
  status.add(buffer[kReturnFlagsOffset]);

  const std::int32_t total = buffer[kReturnLengthOffset] + kReturnOverhead;
  if (!read.rest(buffer + kReturnHeaderSize, static_cast<std::uint32_t>(total - kReturnHeaderSize)))
    return false;

  if (checksum(buffer, total - 1) != buffer[total - 1]) return status.fail(core::kChecksumError);
  return true;
}

}  // namespace
}  // namespace kovent

extern "C" bool KOVENT_CALL RS_RxPacket(ComPort* port, std::uint8_t* buffer, std::int32_t size,
                                        std::int32_t* received, std::int32_t budget_ms,
                                        std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  if (buffer == nullptr) return status.reject(core::kPortError);
  if (size < kovent::kReturnHeaderSize) return status.reject(core::kHeaderError);

  core::LockGuard lock(port->packet_lock);
  if (received != nullptr) *received = 0;
  status.clear();

  // Started only now that the lock is held: waiting for it is not charged to
  // the budget.
  core::DeadlineRead read(*port, budget_ms, status);
  const bool ok = kovent::receive(read, buffer, size, status);
  if (received != nullptr) *received = read.received();
  return ok;
}
