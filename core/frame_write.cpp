/*
 * Clears the port error, purges, then writes once; a short write is not retried and leaves status
 * as it was after those steps.
 */
#include "frame_write.h"

#include "platform.h"

namespace core {

bool write_frame(const ComPort& port, const std::uint8_t* frame, std::uint32_t size,
                 std::uint32_t purge_mask, Status& status) {
  plat::clear_error(port.handle);
  plat::purge(port.handle, purge_mask);
  std::uint32_t written = 0;
  if (!plat::write(port.handle, frame, size, &written)) {
    status.replace(kPortError);
    return false;
  }
  return written == size;
}

}  // namespace core
