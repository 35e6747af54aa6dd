// Turns the bytes of both directions of a servo line, as they are seen, into
// packets and bytes outside any packet, in the order they happened.
//
//   WireDecoder decoder(Protocol::kRs, [](const Event& e) { print(e); });
//   decoder.feed(Direction::kFromHost, bytes, now_us);
//   ...
//   decoder.finish();   // what is still pending comes out
//
// Every byte fed comes out exactly once, in a packet or outside one. The line
// is half-duplex: once one side speaks, what the other side left unfinished
// is over, and comes out cut short. Bytes outside any packet come out as a
// run once something follows them, once the run is kStrayLineBytes long, or
// once their side has been quiet for kStrayQuietUs: a line that carries
// nothing but noise is shown as it comes, and what is held stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "trace_event.h"

namespace servo_trace {

class WireDecoder {
 public:
  using Sink = std::function<void(const Event&)>;
  // A line of the trace shows at most this many bytes outside any packet.
  static constexpr std::size_t kStrayLineBytes = 64;
  // Longer than the gaps within one burst of noise, a USB adapter's latency
  // timer among them; short for a person watching.
  static constexpr std::uint64_t kStrayQuietUs = 50'000;
  WireDecoder(Protocol protocol, Sink sink);

  Protocol protocol() const { return protocol_; }

  // Bytes seen at `time_us` (microseconds since the trace began).
  void feed(Direction direction, std::span<const std::uint8_t> bytes, std::uint64_t time_us);
  // The host set its line to `baud`.
  void rate(std::uint32_t baud, std::uint64_t time_us);
  // The host's adapter handed it `count` bytes together, for `cause` (a
  // string that outlives the decoder); those bytes are fed after this.
  void handover(std::size_t count, const char* cause, std::uint64_t time_us);
  // Whatever is pending in either direction comes out.
  void finish();
  // Time has passed without bytes: a run outside any packet whose side has
  // been quiet for kStrayQuietUs by `now_us` comes out.
  void settle(std::uint64_t now_us);
  // When settle() next has a run to put out; nothing while none waits.
  std::optional<std::uint64_t> settle_due_us() const;

 private:
  struct Pending {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint64_t> times;  // one per byte: when it was seen
    // How many bytes at the front have already come out; they are erased
    // once per drain, so that a long chunk of many packets costs its length
    // and not its length squared.
    std::size_t head = 0;
    // How many bytes after `head` begin no packet.
    std::size_t stray = 0;
  };

  Pending& pending(Direction direction);
  const Pending& pending(Direction direction) const;
  // Takes every packet and stray byte from the front that is settled; with
  // `all`, everything.
  void drain(Direction direction, bool all);
  void drain_front(Direction direction, bool all);
  void settle(Direction direction, std::uint64_t now_us);
  void emit_outside(Direction direction, std::size_t count);
  void emit_packet(Direction direction, PacketKind kind, std::size_t count,
                   std::size_t expected_size, bool complete);
  void take_front(Direction direction, std::size_t count, Event& event);

  Protocol protocol_;
  Sink sink_;
  Pending from_host_;
  Pending from_bus_;
  // The host's last whole packet, for telling an echo, and when it ended, for
  // the time its reply took; cleared once a reply came.
  std::vector<std::uint8_t> last_request_;
  std::optional<std::uint64_t> request_end_us_;
};

}  // namespace servo_trace
