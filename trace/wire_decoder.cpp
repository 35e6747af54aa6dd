/*
 * Holds each direction's bytes with their times until the front can be judged, then passes events
 * to the sink. Draining tests for a packet just past the stray run and either lengthens that run,
 * emits, or waits for more bytes. Emitting only moves `head` forward, so drain() must follow to
 * erase what came out. Whole host packets leave their bytes and end time behind, and later bus
 * packets are compared with these to find echoes and reply times. Times must not run backwards, as
 * their differences are unsigned.
 */
#include "wire_decoder.h"

#include <algorithm>
#include <utility>

#include "framing.h"
#include "protocol_list.h"

namespace servo_trace {

namespace {

Direction other(Direction direction) {
  return direction == Direction::kFromHost ? Direction::kFromBus : Direction::kFromHost;
}

// A packet is known for what it is once its header bytes have come (the two
// header bytes of RS, the size, command and option or status of B3M). Fewer
// than that, at the end, are bytes outside any packet.
std::size_t identified_after(Protocol protocol) {
  return protocols::description(protocol).identified_after;
}

}  // namespace

WireDecoder::WireDecoder(Protocol protocol, Sink sink)
    : protocol_(protocol), sink_(std::move(sink)) {}

WireDecoder::Pending& WireDecoder::pending(Direction direction) {
  return direction == Direction::kFromHost ? from_host_ : from_bus_;
}

const WireDecoder::Pending& WireDecoder::pending(Direction direction) const {
  return direction == Direction::kFromHost ? from_host_ : from_bus_;
}

void WireDecoder::feed(Direction direction, std::span<const std::uint8_t> bytes,
                       std::uint64_t time_us) {
  if (bytes.empty()) return;
  // The other side's leftovers go first, so events keep the order in which the sides spoke.
  drain(other(direction), true);
  // Must come before the append: the new bytes would renew times.back() and join an old run that
  // has already been quiet long enough.
  settle(direction, time_us);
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

// Pending bus bytes are left alone, since a packet may be spread over several handovers; its event
// then follows this one.
void WireDecoder::handover(std::size_t count, const char* cause, std::uint64_t time_us) {
  // What the host sent before is over once the bus answers, as feed() finds.
  drain(Direction::kFromHost, true);
  Event event;
  event.type = Event::Type::kHandover;
  event.direction = Direction::kFromBus;
  event.start_us = event.end_us = time_us;
  event.handed_over = count;
  event.cause = cause;
  sink_(event);
}

void WireDecoder::finish() {
  drain(Direction::kFromHost, true);
  drain(Direction::kFromBus, true);
}

void WireDecoder::settle(std::uint64_t now_us) {
  settle(Direction::kFromHost, now_us);
  settle(Direction::kFromBus, now_us);
}

void WireDecoder::settle(Direction direction, std::uint64_t now_us) {
  Pending& p = pending(direction);
  // The quiet time counts from the last byte held, even if that byte belongs to an unfinished
  // packet behind the run. Last seen at 10'000, the run is due at 60'000.
  if (p.stray > 0 && now_us >= p.times.back() + kStrayQuietUs) {
    emit_outside(direction, p.stray);
    drain(direction, false);
  }
}

std::optional<std::uint64_t> WireDecoder::settle_due_us() const {
  std::optional<std::uint64_t> due;
  for (const Direction direction : {Direction::kFromHost, Direction::kFromBus}) {
    const Pending& p = pending(direction);
    if (p.stray == 0) continue;
    const std::uint64_t at = p.times.back() + kStrayQuietUs;
    // The earlier side wins: last bytes at 20'000 and 35'000 give 70'000.
    if (!due || at < *due) due = at;
  }
  return due;
}

void WireDecoder::drain(Direction direction, bool all) {
  drain_front(direction, all);
  Pending& p = pending(direction);
  const auto taken = static_cast<std::ptrdiff_t>(p.head);
  p.bytes.erase(p.bytes.begin(), p.bytes.begin() + taken);
  p.times.erase(p.times.begin(), p.times.begin() + taken);
  p.head = 0;
}

void WireDecoder::drain_front(Direction direction, bool all) {
  Pending& p = pending(direction);
  for (;;) {
    // Taken afresh each round, because `head` and `stray` move below.
    const auto view = std::span<const std::uint8_t>(p.bytes).subspan(p.head + p.stray);
    if (view.empty()) {
      // Stray bytes come out as one run, once something else follows them.
      if (all && p.stray > 0) emit_outside(direction, p.stray);
      return;
    }
    const Frame frame = frame_of(protocol_, view);
    if (frame.verdict == Frame::Verdict::kNone) {
      // One byte is given up at a time, so a packet starting at the very next byte is still found.
      // Emitting at the limit sets `stray` back to 0.
      if (++p.stray == kStrayLineBytes) emit_outside(direction, p.stray);
      continue;
    }
    if (frame.verdict == Frame::Verdict::kIncomplete) {
      // More bytes may complete it. The stray run before it waits too, as this start may yet prove
      // to be no packet and join the run.
      if (!all) return;
      // The other side spoke, or the trace ended: this packet is over.
      if (view.size() < identified_after(protocol_)) {
        // Too short to name a kind, so the whole rest becomes stray; the next round finds an empty
        // view and emits it.
        p.stray = p.bytes.size() - p.head;
        continue;
      }
      // Must precede the packet: it moves `head` past the run, so the count below covers the
      // packet's bytes alone.
      if (p.stray > 0) emit_outside(direction, p.stray);
      emit_packet(direction, frame.kind, p.bytes.size() - p.head, frame.size, false);
      continue;
    }
    if (p.stray > 0) emit_outside(direction, p.stray);
    emit_packet(direction, frame.kind, frame.size, frame.size, true);
  }
}

void WireDecoder::take_front(Direction direction, std::size_t count, Event& event) {
  Pending& p = pending(direction);
  const auto begin = p.bytes.begin() + static_cast<std::ptrdiff_t>(p.head);
  event.direction = direction;
  event.bytes.assign(begin, begin + static_cast<std::ptrdiff_t>(count));
  event.start_us = p.times[p.head];
  // Needs a count of at least 1, or this index would fall before the first byte taken.
  event.end_us = p.times[p.head + count - 1];
  p.stray -= std::min(p.stray, count);
  p.head += count;
}

void WireDecoder::emit_outside(Direction direction, std::size_t count) {
  // A few header bytes left over at the end can join a full run.
  while (count > 0) {
    Event event;
    event.type = Event::Type::kOutside;
    // A run of 65 comes out as 64 and 1.
    const std::size_t line = std::min(count, kStrayLineBytes);
    take_front(direction, line, event);
    count -= line;
    sink_(event);
  }
}

void WireDecoder::emit_packet(Direction direction, PacketKind kind, std::size_t count,
                              std::size_t expected_size, bool complete) {
  Event event;
  event.type = Event::Type::kPacket;
  event.kind = kind;
  event.expected_size = expected_size;
  event.complete = complete;
  take_front(direction, count, event);
  // Runs after take_front(), which fills event.bytes.
  event.checksum_ok = event.complete && checksum_ok(kind, event.bytes);
  if (direction == Direction::kFromHost) {
    if (event.complete) {
      last_request_ = event.bytes;
      request_end_us_ = event.end_us;
    } else {
      // A cut request is forgotten, so that no later bus packet is matched with it or timed from
      // it.
      last_request_.clear();
      request_end_us_.reset();
    }
  } else {
    event.echo = !last_request_.empty() && event.bytes == last_request_;
    // An echo leaves the end time in place for the real reply behind it. A request ending at 1000
    // and a reply starting at 1350 give 350; the reset then keeps further replies untimed.
    if (!event.echo && request_end_us_) {
      event.reply_after_us = event.start_us - *request_end_us_;
      request_end_us_.reset();
    }
  }
  sink_(event);
}

}  // namespace servo_trace
