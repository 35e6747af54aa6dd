/*
 * Works out when received bytes pass to the host. receive() queues bytes with their end times,
 * next() finds the moment, cause and length of the first run without changing anything,
 * next_handover() reports that moment, and take() removes the runs that are due. They share the
 * queue held_, whose end times must not fall, and for USB the timer start that take() moves on.
 */
#include "host_adapter.h"

#include <algorithm>
#include <cmath>

namespace servo_sim {

const char* cause_name(HandoverCause cause) {
  switch (cause) {
    case HandoverCause::kByte:
      return "byte";
    case HandoverCause::kFifoTrigger:
      return "FIFO trigger level";
    case HandoverCause::kReceiveTimeout:
      return "receive timeout";
    case HandoverCause::kPacketFull:
      return "packet full";
    case HandoverCause::kLatencyTimer:
      return "latency timer";
  }
  return "";
}

void HostAdapter::receive(std::span<const std::uint8_t> bytes, std::span<const double> ends_ns) {
  for (std::size_t i = 0; i < bytes.size() && i < ends_ns.size(); ++i) {
    held_.push_back({bytes[i], ends_ns[i]});
  }
}

std::optional<HostAdapter::Next> HostAdapter::next(double char_ns) const {
  if (held_.empty()) return std::nullopt;
  switch (adapter_.kind) {
    case Adapter::Kind::kBytePaced:
      return Next{held_.front().end_ns, HandoverCause::kByte, 1};
    case Adapter::Kind::kUart: {
      // The FIFO fills byte by byte; it interrupts at the trigger level, or
      // after the timeout behind a byte that no other follows in time.
      const std::size_t trigger = std::max<std::size_t>(1, adapter_.fifo_trigger);
      const double timeout_ns = adapter_.timeout_chars * char_ns;
      for (std::size_t i = 0; i < held_.size(); ++i) {
        if (i + 1 == trigger) return Next{held_[i].end_ns, HandoverCause::kFifoTrigger, i + 1};
        const double quiet_until = held_[i].end_ns + timeout_ns;
        // With a trigger of 8, a timeout of 400 ns and bytes ending at 100, 200 and 700, the
        // second byte's wait runs out at 600: two bytes go then and the third stays.
        if (i + 1 == held_.size() || held_[i + 1].end_ns > quiet_until) {
          return Next{quiet_until, HandoverCause::kReceiveTimeout, i + 1};
        }
      }
      return std::nullopt;
    }
    case Adapter::Kind::kUsb: {
      const double period_ns = std::max(1.0, static_cast<double>(adapter_.latency.count()) * 1e3);
      // The first expiry at or after the first waiting byte: the timer ran
      // on, from its last start, through every empty expiry since.
      const double first = held_.front().end_ns;
      // At least one period must pass since the start. With start 0 and period 1000, a first byte
      // at 2300 gives 3 periods and expiry 3000, and one at 0 still waits until 1000.
      const double periods = std::max(1.0, std::ceil((first - timer_start_ns_) / period_ns));
      const double expiry = timer_start_ns_ + periods * period_ns;
      const std::size_t full = std::max<std::size_t>(1, adapter_.packet_bytes);
      // A packet that fills by the expiry goes as soon as its last byte ends, ahead of the timer.
      if (held_.size() >= full && held_[full - 1].end_ns <= expiry) {
        return Next{held_[full - 1].end_ns, HandoverCause::kPacketFull, full};
      }
      std::size_t count = 0;
      while (count < held_.size() && held_[count].end_ns <= expiry) ++count;
      return Next{expiry, HandoverCause::kLatencyTimer, count};
    }
  }
  return std::nullopt;
}

std::optional<double> HostAdapter::next_handover(double char_ns) const {
  const auto n = next(char_ns);
  if (!n) return std::nullopt;
  return n->at_ns;
}

std::vector<Handover> HostAdapter::take(double now_ns, double char_ns) {
  std::vector<Handover> runs;
  if (adapter_.kind == Adapter::Kind::kBytePaced) {
    // Nothing is gathered: whatever the receiver has goes at once.
    if (!held_.empty()) {
      // The run bears the last byte's end time; now_ns plays no part here.
      Handover run{held_.back().end_ns, HandoverCause::kByte, {}};
      for (const Held& h : held_) run.bytes.push_back(h.byte);
      held_.clear();
      runs.push_back(std::move(run));
    }
    return runs;
  }
  while (const auto n = next(char_ns)) {
    if (n->at_ns > now_ns) break;
    Handover run{n->at_ns, n->cause, {}};
    for (std::size_t i = 0; i < n->count; ++i) run.bytes.push_back(held_[i].byte);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n->count));
    // The next period counts from this handover, so the following next() in this loop already uses
    // the new start.
    if (adapter_.kind == Adapter::Kind::kUsb) timer_start_ns_ = n->at_ns;
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace servo_sim
