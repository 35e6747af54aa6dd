#include "wire_decoder.h"

#include <algorithm>
#include <utility>

#include "b3m_packets.h"
#include "framing.h"
#include "rs_packets.h"

namespace servo_trace {

namespace {

Direction other(Direction direction) {
  return direction == Direction::kFromHost ? Direction::kFromBus : Direction::kFromHost;
}

// A packet is known for what it is once its header bytes have come: the two
// header bytes of RS, the size, command and option or status of B3M. Fewer
// than that, at the end, are bytes outside any packet.
std::size_t identified_after(Protocol protocol) {
  return protocol == Protocol::kRs ? sizeof packets::rs::kCommandHeader
                                   : packets::b3m::kOptionOffset + 1;
}

}  // namespace

WireDecoder::WireDecoder(Protocol protocol, Sink sink)
    : protocol_(protocol), sink_(std::move(sink)) {}

WireDecoder::Pending& WireDecoder::pending(Direction direction) {
  return direction == Direction::kFromHost ? from_host_ : from_bus_;
}

void WireDecoder::feed(Direction direction, std::span<const std::uint8_t> bytes,
                       std::uint64_t time_us) {
  if (bytes.empty()) return;
  drain(other(direction), true);
  Pending& p = pending(direction);
  p.bytes.insert(p.bytes.end(), bytes.begin(), bytes.end());
  p.times.insert(p.times.end(), bytes.size(), time_us);
  drain(direction, false);
}

void WireDecoder::rate(std::uint32_t baud, std::uint64_t time_us) {
  // Bytes before the change were sent at the old rate: they end here.
  finish();
  Event event;
  event.type = Event::Type::kRate;
  event.direction = Direction::kFromHost;
  event.start_us = event.end_us = time_us;
  event.baud = baud;
  sink_(event);
}

void WireDecoder::finish() {
  drain(Direction::kFromHost, true);
  drain(Direction::kFromBus, true);
}

void WireDecoder::drain(Direction direction, bool all) {
  Pending& p = pending(direction);
  for (;;) {
    const auto view = std::span<const std::uint8_t>(p.bytes).subspan(p.stray);
    if (view.empty()) {
      // Stray bytes come out as one run, once something else follows them.
      if (all && p.stray > 0) emit_outside(direction, p.stray);
      return;
    }
    const Frame frame = frame_of(protocol_, view);
    if (frame.verdict == Frame::Verdict::kNone) {
      ++p.stray;
      continue;
    }
    if (frame.verdict == Frame::Verdict::kIncomplete) {
      if (!all) return;
      // The other side spoke, or the trace ended: this packet is over.
      if (view.size() < identified_after(protocol_)) {
        p.stray = p.bytes.size();
        continue;
      }
      if (p.stray > 0) emit_outside(direction, p.stray);
      emit_packet(direction, frame.kind, p.bytes.size(), frame.size, false);
      continue;
    }
    if (p.stray > 0) emit_outside(direction, p.stray);
    emit_packet(direction, frame.kind, frame.size, frame.size, true);
  }
}

void WireDecoder::take_front(Direction direction, std::size_t count, Event& event) {
  Pending& p = pending(direction);
  const auto end = p.bytes.begin() + static_cast<std::ptrdiff_t>(count);
  event.direction = direction;
  event.bytes.assign(p.bytes.begin(), end);
  event.start_us = p.times.front();
  p.stray -= std::min(p.stray, count);
  event.end_us = p.times[count - 1];
  p.bytes.erase(p.bytes.begin(), end);
  p.times.erase(p.times.begin(), p.times.begin() + static_cast<std::ptrdiff_t>(count));
}

void WireDecoder::emit_outside(Direction direction, std::size_t count) {
  Event event;
  event.type = Event::Type::kOutside;
  take_front(direction, count, event);
  sink_(event);
}

void WireDecoder::emit_packet(Direction direction, PacketKind kind, std::size_t count,
                              std::size_t expected_size, bool complete) {
  Event event;
  event.type = Event::Type::kPacket;
  event.kind = kind;
  event.expected_size = expected_size;
  event.complete = complete;
  take_front(direction, count, event);
  event.checksum_ok = event.complete && checksum_ok(kind, event.bytes);
  if (direction == Direction::kFromHost) {
    if (event.complete) {
      last_request_ = event.bytes;
      request_end_us_ = event.end_us;
    } else {
      last_request_.clear();
      request_end_us_.reset();
    }
  } else {
    event.echo = !last_request_.empty() && event.bytes == last_request_;
    if (!event.echo && request_end_us_) {
      event.reply_after_us = event.start_us - *request_end_us_;
      request_end_us_.reset();
    }
  }
  sink_(event);
}

}  // namespace servo_trace
