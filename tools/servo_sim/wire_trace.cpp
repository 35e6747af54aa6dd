/*
 * Turns what a bus reports through three callbacks into one trace on standard output. Each
 * callback converts its time point to microseconds since construction and passes it to the shared
 * decoder, whose sink prints every event as a line of text or JSON. The callbacks capture the
 * WireTrace by address, so it must outlive them.
 */
#include "wire_trace.h"

#include <cstdio>

#include "trace_format.h"

namespace servo_sim::tool {

namespace {

std::uint64_t microseconds_since(std::chrono::steady_clock::time_point start,
                                 std::chrono::steady_clock::time_point at) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(at - start).count();
  // A time point before start_ counts as 0: cast to unsigned, -5 would become a time near 2^64.
  return static_cast<std::uint64_t>(us < 0 ? 0 : us);
}

}  // namespace

WireTrace::WireTrace(Protocol protocol, bool json)
    : start_(std::chrono::steady_clock::now()),
      decoder_(std::make_unique<servo_trace::WireDecoder>(
          protocol, [json](const servo_trace::Event& event) {
            const std::string line =
                json ? servo_trace::json_line(event) : servo_trace::text_line(event);
            std::fputs(line.c_str(), stdout);
            std::fputc('\n', stdout);
          })) {}

WireTap WireTrace::tap() {
  return [this](bool from_host, std::span<const std::uint8_t> bytes,
                std::chrono::steady_clock::time_point at) {
    decoder_->feed(from_host ? servo_trace::Direction::kFromHost : servo_trace::Direction::kFromBus,
                   bytes, microseconds_since(start_, at));
    // Whoever reads the trace sees each chunk as it happens.
    std::fflush(stdout);
  };
}

// Nothing is flushed here: a line printed now leaves stdout's buffer with the next chunk's flush
// or in finish() at the latest.
HandoverWatch WireTrace::handover_watch() {
  return [this](std::size_t bytes, HandoverCause cause, std::chrono::steady_clock::time_point at) {
    decoder_->handover(bytes, cause_name(cause), microseconds_since(start_, at));
  };
}

RateWatch WireTrace::rate_watch() {
  return [this](std::uint32_t baud, std::chrono::steady_clock::time_point at) {
    decoder_->rate(baud, microseconds_since(start_, at));
  };
}

void WireTrace::finish() {
  decoder_->finish();
  std::fflush(stdout);
}

}  // namespace servo_sim::tool
