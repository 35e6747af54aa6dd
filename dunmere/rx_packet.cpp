// Receives one reply packet and checks its size byte and checksum.
#include <cstdint>

#include "b3m_packet.h"
#include "deadline_read.h"
#include "dunmere.h"
#include "lock_guard.h"
#include "port_check.h"
#include "status.h"

namespace dunmere {
namespace {

// The size byte must describe at least a frame and fit the caller's buffer;
// no reply is ever 255 bytes long.
bool size_is_sound(std::uint8_t size, std::int32_t buffer_size) {
  return size != 0xFF && size >= kFrameBytes && size <= buffer_size;
}

bool receive(std::uint8_t* buffer, std::int32_t size, core::DeadlineRead& read,
             core::Status& status) {
  if (!read.first_part(buffer, 1)) return false;
  const std::uint8_t total = buffer[kSizeOffset];
  if (!size_is_sound(total, size)) return status.fail(core::kHeaderError);
  // rest() may add the late mark before the status byte is added; both only
  // OR bits into the word, so the order does not show.
  if (!read.rest(buffer + 1, total - 1u)) return false;
  status.add(buffer[kStatusOffset]);
  if (checksum(buffer, total - 1u) != buffer[total - 1]) return status.fail(core::kChecksumError);
  return true;
}

}  // namespace
}  // namespace dunmere

extern "C" bool DUNMERE_CALL B3M_RxPacket(ComPort* port, std::uint8_t* buffer, std::int32_t size,
                                          std::int32_t* received, std::int32_t budget_ms,
                                          std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  if (buffer == nullptr) return status.reject(core::kPortError);
  if (size <= 0) return status.reject(core::kHeaderError);

  core::LockGuard lock(port->packet_lock);
  // As in the RS receive: once the call is under way the count starts from
  // nothing, whatever the host left in it.
  if (received != nullptr) *received = 0;
  status.clear();
  core::DeadlineRead read(*port, budget_ms, status);
  const bool ok = dunmere::receive(buffer, size, read, status);
  // Also on failure: a host may want to see how much of a reply came.
  if (received != nullptr) *received = read.received();
  return ok;
}
