// A receive fed any byte stream, cut into chunks at any virtual times, into a
// buffer of any size with any budget; rx_packet_fuzz.cpp instantiates it with
// one protocol's table (rs_fuzz_table.h, b3m_fuzz_table.h).
//
// Input (fuzz_input.h): options, buffer size (number), budget (number), the
// status word's value beforehand (u16), line bits, then the chunks.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "receive_properties.h"
#include "scripted_session.h"

namespace fuzz {

// The low four bits are line refusals (scripted_session.h).
enum RxOption : std::uint8_t {
  kNullPort = 0x10,
  kNullBuffer = 0x20,
  kNoCount = 0x40,
  kNoStatus = 0x80,
};

// Protocol: the library's calls (kCalls, library_calls.h), of which this
// takes open, close and rx_packet; its oracle's rules (receive_properties.h) and seal; and
// the smallest buffer size its receive accepts.
template <typename Protocol>
int fuzz_rx_packet(const std::uint8_t* data, std::size_t size) {
  // The caller's buffer is allocated at exactly its stated size, so that any
  // access past it is reported; above this the receive has no business going
  // near the end anyway, since no reply of either protocol passes 263 bytes.
  constexpr std::int32_t kLargestBuffer = 4096;
  constexpr std::int32_t kCountBefore = -7;

  Input in(data, size);
  const std::uint8_t options = in.byte();
  const std::int32_t buffer_size = in.number();
  const std::int32_t budget = in.number();
  const std::uint16_t before = in.u16();
  const std::uint8_t line_bits = in.byte();
  std::vector<Chunk> chunks = in.chunks();
  if ((line_bits & kSealFirstFrame) != 0) seal_stream(chunks, Protocol::seal);
  const LineBytes line(chunks);

  Session session(Protocol::kCalls.open, Protocol::kCalls.close);
  Session::refuse(options);
  Session::put_on_line(chunks);

  const auto allocated = static_cast<std::size_t>(std::clamp(buffer_size, 0, kLargestBuffer));
  auto buffer = std::make_unique<std::uint8_t[]>(allocated);
  auto received = std::make_unique<std::int32_t>(kCountBefore);
  auto status = std::make_unique<std::uint16_t>(before);
  ComPort* port = (options & kNullPort) != 0 ? nullptr : session.port();
  const bool has_status = (options & kNoStatus) == 0;
  const bool ok =
      Protocol::kCalls.rx_packet(port, (options & kNullBuffer) != 0 ? nullptr : buffer.get(),
                                 buffer_size, (options & kNoCount) != 0 ? nullptr : received.get(),
                                 budget, has_status ? status.get() : nullptr);
  const double took_ms = scripted::now_ms();
  const Bytes taken = Session::taken_off_line();

  // A failed argument check stores its one flag, reads nothing and leaves the
  // count alone.
  std::uint16_t refused = 0;
  if (port == nullptr) {
    refused = NullHandle;
  } else if ((options & kNullBuffer) != 0) {
    refused = PortError;
  } else if (buffer_size < Protocol::kSmallestBuffer) {
    refused = HeaderError;
  }
  if (refused != 0) {
    FUZZ_CHECK(!ok);
    FUZZ_CHECK(scripted::events_of(scripted::Call::kRead).empty());
    FUZZ_CHECK(!has_status || *status == refused);
    FUZZ_CHECK(*received == kCountBefore);
    return 0;
  }

  // The count is what came, and the buffer holds exactly that and no more.
  if ((options & kNoCount) == 0) {
    FUZZ_CHECK(*received == static_cast<std::int32_t>(taken.size()));
  }
  FUZZ_CHECK(taken.size() <= allocated);
  FUZZ_CHECK(std::equal(taken.begin(), taken.end(), buffer.get()));
  FUZZ_CHECK(std::all_of(buffer.get() + taken.size(), buffer.get() + allocated,
                         [](std::uint8_t b) { return b == 0; }));

  const bool line_works = (options & (kRefuseRead | kRefuseTimeouts)) == 0;
  check_receive<Protocol>({ok, has_status ? *status : std::uint16_t{0}, has_status, taken, line,
                           budget, buffer_size, took_ms, line_works});
  return 0;
}

}  // namespace fuzz
