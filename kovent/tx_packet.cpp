// RS_TxPacket: frames one command packet and writes it.
#include <algorithm>
#include <cstdint>

#include "com_port.h"
#include "frame_write.h"
#include "kovent.h"
#include "lock_guard.h"
#include "port_check.h"
#include "purge_masks.h"
#include "rs_packet.h"
#include "status.h"

extern "C" bool KOVENT_CALL RS_TxPacket(ComPort* port, std::uint8_t id, std::uint8_t flag,
                                        const std::uint8_t* payload, std::int32_t length,
                                        std::uint16_t* status_word) {
  core::Status status(status_word);
  if (!core::check_port(port, status)) return false;
  if (length < kovent::kMinPayload || length > kovent::kMaxPayload)
    return status.reject(core::kLengthError);
  // Every valid length needs payload bytes; a null pointer is refused like a
  // null receive buffer rather than read.
  if (payload == nullptr) return status.reject(core::kPortError);

  core::LockGuard lock(port->packet_lock);
  status.clear();

  std::uint8_t packet[kovent::kCommandBufferSize];
  packet[0] = kovent::kCommandHeader0;
  packet[1] = kovent::kCommandHeader1;
  packet[2] = id;
  packet[3] = flag;
  std::copy_n(payload, length, packet + 4);
  packet[4 + length] = kovent::checksum(packet, 4 + length);
  const auto size = static_cast<std::uint32_t>(length + kovent::kCommandOverhead);

  // Input that came before this packet is dropped, and any read of it cut
  // short.
  return core::write_frame(*port, packet, size, core::kPurgeInputAndAbort, status);
}
