// How received bytes reach the host: what sits between the line and the
// host's driver. A real receiver seldom hands over each byte as its stop bit
// ends. A UART with a FIFO raises its interrupt when the FIFO fills to its
// trigger level, or when the line has been quiet for a few character times
// with bytes still waiting; a USB serial adapter gathers bytes into a USB
// packet and sends it when the packet is full or when its latency timer runs
// out. The host sees a run of bytes at once, late by up to that timer.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace servo_sim {

struct Adapter {
  enum class Kind {
    // Every byte reaches the host at the end of its stop bit: the fewest
    // delays and the most wake-ups.
    kBytePaced,
    // A UART's receive FIFO (the values of the common PC kind below).
    kUart,
    // A USB serial adapter (the values of the common chips below).
    kUsb,
  };
  Kind kind = Kind::kBytePaced;

  // kUart: the FIFO interrupts once it holds this many bytes. Linux's driver
  // for PC-style UARTs sets 8 of the 16 bytes such a FIFO has.
  std::size_t fifo_trigger = 8;
  // kUart: with fewer bytes waiting, the interrupt comes once the line has
  // been quiet this many character times after the last byte: 4 on those
  // UARTs.
  double timeout_chars = 4;

  // kUsb: a packet goes out as soon as it holds this many bytes: a 64-byte
  // full-speed packet, less the two status bytes the common chips put first.
  std::size_t packet_bytes = 62;
  // kUsb: otherwise whatever is gathered goes out when the latency timer
  // runs out. The timer starts again with every packet sent, an empty one
  // (status only) included, so with nothing to send it simply runs on and
  // bytes wait for its next expiry. 16 ms is those chips' default and the
  // Windows driver's; Linux sets 1 ms for a program that asks for low
  // latency, as the libraries do at open. A pseudo-terminal cannot carry
  // that request, so the bus uses the value it is given.
  std::chrono::microseconds latency{16000};

  bool operator==(const Adapter&) const = default;
};

// Why a run of bytes was handed over.
enum class HandoverCause {
  kByte,            // byte-paced: its stop bit ended
  kFifoTrigger,     // the FIFO reached its trigger level
  kReceiveTimeout,  // the line was quiet for the timeout with bytes waiting
  kPacketFull,      // a USB packet was full
  kLatencyTimer,    // the latency timer ran out with bytes gathered
};

// "latency timer", "FIFO trigger level", ...
const char* cause_name(HandoverCause cause);

// Told every run of bytes an adapter that gathers them hands to the host (not
// the byte-paced one's single bytes), on the bus's thread, with how many
// bytes, why, and when the adapter let them go.
using HandoverWatch = std::function<void(std::size_t bytes, HandoverCause cause,
                                         std::chrono::steady_clock::time_point at)>;

}  // namespace servo_sim
