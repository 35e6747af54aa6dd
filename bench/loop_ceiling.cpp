#include "loop_ceiling.h"

#include <cmath>

namespace bench {

namespace {

using servo_sim::Adapter;

// From the moment the host sends a read (`before` bytes of its own still
// ahead of it on the line) to the moment the reply's last byte is the host's.
// The host sends at an expiry of a USB adapter's timer, since that is when
// it got the previous reply; the timer starts again with every packet.
double read_us(const Adapter& adapter, double char_us, const LoopBytes& loop, std::size_t before) {
  const auto byte_end = [&](std::size_t i) {  // reply byte i, from 1
    return static_cast<double>(before + loop.request + i) * char_us + loop.turnaround_us;
  };
  const double last = byte_end(loop.reply);
  switch (adapter.kind) {
    case Adapter::Kind::kBytePaced:
      return last;
    case Adapter::Kind::kUart:
      // The FIFO's trigger takes a whole run at its last byte; a tail short
      // of the trigger waits out the quiet timeout.
      return loop.reply % adapter.fifo_trigger == 0 ? last : last + adapter.timeout_chars * char_us;
    case Adapter::Kind::kUsb: {
      const double period_us = static_cast<double>(adapter.latency.count());
      const std::size_t full = loop.reply / adapter.packet_bytes;
      const double timer_start = full == 0 ? 0.0 : byte_end(full * adapter.packet_bytes);
      if (full * adapter.packet_bytes == loop.reply) return last;
      return timer_start + std::ceil((last - timer_start) / period_us) * period_us;
    }
  }
  return last;
}

}  // namespace

double ceiling_cycle_us(const Adapter& adapter, int baud, const LoopBytes& loop) {
  const double char_us = 10 * 1e6 / baud;
  double cycle = 0;
  for (std::size_t i = 0; i < loop.reads; ++i) {
    cycle += read_us(adapter, char_us, loop, i == 0 ? loop.sync : 0);
  }
  return cycle;
}

}  // namespace bench
