// A library port that reaches its responder through servo-tap: the tap opens
// the responder's line as its device, and the port opens the tap's
// pseudo-terminal. The tap's trace goes to a pipe that a thread here reads
// and drops, as a terminal or a file would take it.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <thread>

#include "protocols.h"
#include "pseudo_terminal.h"
#include "responder.h"

namespace bench {

class TapLine {
 public:
  // With `quiet`, the tap only forwards (--quiet): no decoding, no trace.
  TapLine(const Protocol& protocol, const char* tap_program, bool quiet);
  // Closes the port, ends the tap, then the responder.
  ~TapLine();
  TapLine(const TapLine&) = delete;
  TapLine& operator=(const TapLine&) = delete;

  ComPort* port() const { return port_; }
  // Why the line could not be set up; empty when it was.
  const std::string& problem() const { return problem_; }
  // CPU time of the tap process so far, in microseconds.
  double tap_cpu_us() const;

 private:
  const Protocol& protocol_;
  PseudoTerminal pty_;
  int slave_ = -1;  // held open: the responder needs an open slave to read from
  std::optional<Responder> responder_;
  pid_t pid_ = -1;
  clockid_t tap_clock_{};
  int trace_ = -1;
  std::thread drain_;
  ComPort* port_ = nullptr;
  std::string problem_;
};

}  // namespace bench
