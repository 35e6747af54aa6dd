// RS_RxPacket fed any byte stream, cut into chunks at any virtual times, into
// a buffer of any size with any budget (rx_packet_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "kovent.h"
#include "rs_oracle.h"
#include "rx_packet_fuzz.h"

namespace {

struct Rs {
  static constexpr auto open = RS_OpenPort;
  static constexpr auto close = RS_ClosePort;
  static constexpr auto receive = RS_RxPacket;
  static constexpr auto seal = fuzz::rs::seal;
  static constexpr auto check_receive = fuzz::rs::check_receive;
  // The six header bytes are read before anything else.
  static constexpr std::int32_t kSmallestBuffer = 6;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_rx_packet<Rs>(data, size);
}
