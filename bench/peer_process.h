// A peer of the libraries measured beside them: a Python program (peers/*.py)
// doing the same word read on a line of its own, against a responder of this
// process, one round of transactions each time it is asked, so that its rounds
// take turns with the C side's.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "measures.h"
#include "protocols.h"
#include "pseudo_terminal.h"
#include "responder.h"

namespace bench {

struct PeerRound {
  double cpu_us = 0;   // per transaction, of the peer's thread
  double wall_us = 0;  // per transaction
  long failures = 0;
};

class PeerProcess {
 public:
  // Runs `script` DEVICE PROTOCOL BATCH `extra_args`... with the Python the
  // build names; it warms up and reports ready, or why it cannot run.
  PeerProcess(const Protocol& protocol, const char* script, long batch,
              const std::vector<std::string>& extra_args);
  // The same on a line of someone else's, such as a virtual bus: `device` is
  // opened by the program and nothing else.
  PeerProcess(const char* device, const Protocol& protocol, const char* script, long batch,
              const std::vector<std::string>& extra_args);
  // Ends the program (end of its input) and waits for it.
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool ready() const { return problem_.empty(); }
  // Why it did not start or stopped answering.
  const std::string& problem() const { return problem_; }
  // One round; false once the program stops answering.
  bool round(PeerRound* out);

 private:
  bool read_line(std::string* line);
  void start(const char* device, const Protocol& protocol, const char* script, long batch,
             const std::vector<std::string>& extra_args);

  PseudoTerminal pty_;
  int slave_ = -1;  // held open: the responder needs an open slave to read from
  std::optional<Responder> responder_;
  pid_t pid_ = -1;
  int to_peer_ = -1;
  std::FILE* from_peer_ = nullptr;
  std::string problem_;
};

// `rounds` rounds of `script` on a line of someone else's, such as a virtual
// bus, one after the other: the medians of its rate and CPU per transaction
// under `name`, or why it did not run.
PeerCost peer_on_line(const char* name, const char* device, const Protocol& protocol,
                      const char* script, long batch, const std::vector<std::string>& extra_args,
                      int rounds);

}  // namespace bench
