// B3M_RxPacket fed any byte stream, cut into chunks at any virtual times, into
// a buffer of any size with any budget (rx_packet_fuzz.h).
#include <cstddef>
#include <cstdint>

#include "b3m_oracle.h"
#include "dunmere.h"
#include "rx_packet_fuzz.h"

namespace {

struct B3m {
  static constexpr auto open = B3M_OpenPort;
  static constexpr auto close = B3M_ClosePort;
  static constexpr auto receive = B3M_RxPacket;
  static constexpr auto seal = fuzz::b3m::seal;
  static constexpr auto check_receive = fuzz::b3m::check_receive;
  // The size byte is read before anything else.
  static constexpr std::int32_t kSmallestBuffer = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::fuzz_rx_packet<B3m>(data, size);
}
