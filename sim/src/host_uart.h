// The line as the host's receiver hears it. Every transmission on the line
// (a servo's reply, the host's own bytes echoed back) is a run of frames of
// ten bits: a start bit, eight data bits low bit first, a stop bit. The line
// idles high, and any sender pulling it low wins, so transmissions that
// overlap in time come out as the AND of their signals. The host's UART reads
// that signal at its own rate: it waits for the line to go low, samples each
// data bit in its middle, and hands over the byte at the end of its stop bit.
// One servo alone at the host's rate reads back unchanged; two at once, or
// one at another rate, read as the garbled bytes a real receiver would see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace servo_sim {

// Times are nanoseconds on the bus's own clock.
struct Transmission {
  double start_ns = 0;
  // One bit at the sender's rate.
  double bit_ns = 0;
  std::vector<std::uint8_t> bytes;
  // A servo's reply, reported once its last bit is on the line; echoed host
  // bytes are not.
  bool reply = false;
  // Set once the reply has been reported done.
  bool reported = false;

  double end_ns() const { return start_ns + bit_ns * 10.0 * static_cast<double>(bytes.size()); }
};

class HostUart {
 public:
  // Transmissions may be added in any order, but none may start before the
  // time of the last take(): what the host has read cannot change.
  void add(Transmission transmission);

  struct Taken {
    std::vector<std::uint8_t> bytes;
    // When each of them was whole: the end of its stop bit.
    std::vector<double> ends_ns;
    // The replies whose last bit had passed by then, as their servo sent them.
    std::vector<std::vector<std::uint8_t>> replies_done;
  };
  // The bytes whose stop bit has ended by `now_ns`, read at `host_bit_ns`.
  Taken take(double now_ns, double host_bit_ns);

  // When the next byte will be whole, at that bit time; none when the line
  // stays idle. A reply that only ends then is also reported then.
  std::optional<double> next_event(double host_bit_ns) const;

  bool idle() const { return on_line_.empty(); }

 private:
  // The first moment at or after `t` at which the line is low.
  std::optional<double> first_low(double t) const;
  bool level(double t) const;

  std::deque<Transmission> on_line_;
  // Where the receiver looks for its next start bit.
  double cursor_ns_ = 0;
};

// Everything at once, for a bus without line time: what the host reads of
// these transmissions, whose start times are relative to each other.
std::vector<std::uint8_t> read_all(const std::vector<Transmission>& transmissions,
                                   double host_bit_ns);

}  // namespace servo_sim
