// The lines the benchmark measures on, each a pseudo-terminal whose far end
// either answers at once or stays silent: a port of the library under test,
// or the floor loop's plain descriptor on the same kind of line.
#pragma once

#include <optional>

#include "protocols.h"
#include "pseudo_terminal.h"
#include "responder.h"

namespace bench {

enum class FarEnd { kAnswers, kSilent };

class LibraryLine {
 public:
  LibraryLine(const Protocol& protocol, FarEnd far_end);
  // Closes the port first, which ends the responder's read.
  ~LibraryLine();
  LibraryLine(const LibraryLine&) = delete;
  LibraryLine& operator=(const LibraryLine&) = delete;

  bool ok() const { return port_ != nullptr; }
  ComPort* port() const { return port_; }

 private:
  const Protocol& protocol_;
  PseudoTerminal pty_;
  ComPort* port_ = nullptr;
  std::optional<Responder> responder_;
};

class FloorLine {
 public:
  // With a budget above 0, each transaction waits at most that long for its
  // reply; with 0, the read blocks until the reply is in.
  FloorLine(const Protocol& protocol, int budget_ms);
  ~FloorLine();
  FloorLine(const FloorLine&) = delete;
  FloorLine& operator=(const FloorLine&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Runs `count` word reads of servo 1; returns how many got a whole reply.
  long transactions(long count);

 private:
  const Protocol& protocol_;
  int budget_ms_;
  PseudoTerminal pty_;
  int fd_ = -1;
  std::optional<Responder> responder_;
  std::uint8_t request_[kMaxFrame] = {};
  std::uint8_t reply_[kMaxFrame] = {};
};

}  // namespace bench
