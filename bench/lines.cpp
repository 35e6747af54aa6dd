/*
 * Pairs a pseudo-terminal with either a library port or a plain descriptor, and starts the
 * responder last, once the near end is open. A failed step leaves the port or descriptor unset,
 * which ok() reports, and no responder running.
 */
#include "lines.h"

#include <unistd.h>

#include "floor_loop.h"

namespace bench {

namespace {

// Pseudo-terminals ignore the rate; it is the one a real bus would run at.
constexpr std::int32_t kBaudRate = 1000000;

}  // namespace

LibraryLine::LibraryLine(const Protocol& protocol, FarEnd far_end) : protocol_(protocol) {
  if (!pty_.ok()) return;
  port_ = protocol_.calls->open(pty_.device(), kBaudRate);
  // A silent line still counts as ok(), but nothing answers its requests, so a receive on it can
  // only run out its budget.
  if (port_ != nullptr && far_end == FarEnd::kAnswers) responder_.emplace(pty_.master(), protocol_);
}

LibraryLine::~LibraryLine() {
  if (port_ != nullptr) protocol_.calls->close(port_);
  responder_.reset();
}

FloorLine::FloorLine(const Protocol& protocol, int budget_ms)
    : protocol_(protocol), budget_ms_(budget_ms) {
  if (!pty_.ok()) return;
  fd_ = floor_open(pty_.device(), protocol_.reply_size);
  if (fd_ < 0) return;
  // Each transaction sends this same frame, so it is built once, outside the timed loop.
  protocol_.request(1, 0x2A, request_);
  responder_.emplace(pty_.master(), protocol_);
}

FloorLine::~FloorLine() {
  if (fd_ >= 0) close(fd_);
  responder_.reset();
}

long FloorLine::transactions(long count) {
  if (budget_ms_ > 0) {
    return floor_transactions_with_deadline(fd_, request_, protocol_.request_size, reply_,
                                            protocol_.reply_size, budget_ms_, count);
  }
  return floor_transactions(fd_, request_, protocol_.request_size, reply_, protocol_.reply_size,
                            count);
}

}  // namespace bench
