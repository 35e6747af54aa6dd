// Frames one command packet and writes it.
#include <algorithm>
#include <cstdint>

#include "b3m_packet.h"
#include "dunmere.h"
#include "frame_write.h"
#include "lock_guard.h"
#include "port_check.h"
#include "purge_masks.h"
#include "status.h"

extern "C" bool DUNMERE_CALL B3M_TxPacket(ComPort* port, std::uint8_t id, std::uint8_t command,
                                          const std::uint8_t* payload, std::int32_t length,
                                          std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  if (length < 0 || length > dunmere::kMaxPayload) return status.reject(core::kLengthError);
  if (payload == nullptr && length > 0) return status.reject(core::kPortError);

  core::LockGuard lock(port->packet_lock);
  // The word is deliberately left alone here: a transaction has cleared it
  // already, and a raw send keeps what its caller had in it.
  std::uint8_t packet_bytes[dunmere::kBufferBytes];
  const std::int32_t total = length + dunmere::kFrameBytes;
  packet_bytes[dunmere::kSizeOffset] = static_cast<std::uint8_t>(total);
  packet_bytes[dunmere::kCommandOffset] = command;
  packet_bytes[dunmere::kOptionOffset] = dunmere::kOption;
  packet_bytes[dunmere::kIdOffset] = id;
  if (length > 0) std::copy_n(payload, length, packet_bytes + dunmere::kDataOffset);
  const std::size_t checksum_at = dunmere::kDataOffset + static_cast<std::size_t>(length);
  packet_bytes[checksum_at] = dunmere::checksum(packet_bytes, checksum_at);

  // Only the input is dropped: whatever waits there answers an earlier
  // exchange. Output is left alone.
  return core::write_frame(*port, packet_bytes, static_cast<std::uint32_t>(total),
                           core::kPurgeInput, status);
}
