#include "host_uart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace servo_sim {

namespace {

constexpr int kFrameBits = 10;

// The level a transmission puts on the line at bit `position` of its frames.
bool frame_level(const Transmission& t, std::size_t position) {
  const std::size_t bit = position % kFrameBits;
  if (bit == 0) return false;              // start bit
  if (bit == kFrameBits - 1) return true;  // stop bit
  return ((t.bytes[position / kFrameBits] >> (bit - 1)) & 1U) != 0;
}

std::size_t positions(const Transmission& t) {
  return t.bytes.size() * kFrameBits;
}

}  // namespace

void HostUart::add(Transmission transmission) {
  if (transmission.bytes.empty()) return;
  on_line_.push_back(std::move(transmission));
}

bool HostUart::level(double t) const {
  for (const Transmission& tx : on_line_) {
    if (t < tx.start_ns || t >= tx.end_ns()) continue;
    const auto position = static_cast<std::size_t>((t - tx.start_ns) / tx.bit_ns);
    if (position < positions(tx) && !frame_level(tx, position)) return false;
  }
  return true;
}

std::optional<double> HostUart::first_low(double t) const {
  std::optional<double> first;
  for (const Transmission& tx : on_line_) {
    if (t >= tx.end_ns()) continue;
    double low = tx.start_ns;
    if (t > tx.start_ns) {
      auto position = static_cast<std::size_t>((t - tx.start_ns) / tx.bit_ns);
      if (position < positions(tx) && !frame_level(tx, position)) {
        low = t;
      } else {
        // The next start bit is at most one frame on.
        while (++position < positions(tx) && frame_level(tx, position)) {
        }
        if (position >= positions(tx)) continue;
        low = tx.start_ns + static_cast<double>(position) * tx.bit_ns;
      }
    }
    if (!first || low < *first) first = low;
  }
  return first;
}

std::optional<double> HostUart::next_event(double host_bit_ns) const {
  std::optional<double> next;
  if (const auto start = first_low(cursor_ns_)) next = *start + kFrameBits * host_bit_ns;
  for (const Transmission& tx : on_line_) {
    if (tx.reply && !tx.reported && (!next || tx.end_ns() < *next)) next = tx.end_ns();
  }
  return next;
}

HostUart::Taken HostUart::take(double now_ns, double host_bit_ns) {
  Taken taken;
  for (;;) {
    const auto start = first_low(cursor_ns_);
    if (!start || *start + kFrameBits * host_bit_ns > now_ns) break;
    std::uint8_t byte = 0;
    for (int bit = 0; bit < 8; ++bit) {
      if (level(*start + (1.5 + bit) * host_bit_ns)) byte |= static_cast<std::uint8_t>(1U << bit);
    }
    taken.bytes.push_back(byte);
    taken.ends_ns.push_back(*start + kFrameBits * host_bit_ns);
    // The receiver samples the stop bit in its middle and then looks for the
    // next start bit; a stop bit that reads low (a framing error) is passed
    // over as a raw terminal does, with the byte as it came.
    cursor_ns_ = *start + (kFrameBits - 0.5) * host_bit_ns;
  }
  for (Transmission& tx : on_line_) {
    if (tx.reply && !tx.reported && tx.end_ns() <= now_ns) {
      taken.replies_done.push_back(tx.bytes);
      tx.reported = true;
    }
  }
  // A transmission can still change what the host reads while it ends after
  // the receiver's cursor; once no low bit lies ahead at all, the rest is
  // idle line.
  const bool more_ahead = first_low(cursor_ns_).has_value();
  std::erase_if(on_line_, [&](const Transmission& tx) {
    const bool finished = !tx.reply || tx.reported;
    return finished && (tx.end_ns() <= cursor_ns_ || (!more_ahead && tx.end_ns() <= now_ns));
  });
  return taken;
}

std::vector<std::uint8_t> read_all(const std::vector<Transmission>& transmissions,
                                   double host_bit_ns) {
  HostUart uart;
  for (const Transmission& t : transmissions) uart.add(t);
  return uart.take(std::numeric_limits<double>::infinity(), host_bit_ns).bytes;
}

}  // namespace servo_sim
