// The line the servos answer on: a pseudo-terminal whose slave side is the
// device a host opens and whose master side the bus reads and writes.
#pragma once

#include <string>

namespace servo_sim {

class PseudoTerminal {
 public:
  // Throws std::system_error when no pseudo-terminal can be had.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Non-blocking; bytes pass unchanged in both directions.
  int master() const { return master_; }
  const std::string& slave_path() const { return slave_path_; }

 private:
  int master_ = -1;
  // Held open for the bus's whole life: while nobody holds the slave, reads of
  // the master fail with EIO and poll() reports a hang-up without end. It is
  // neither locked nor made exclusive, so a host can still take the device
  // for itself.
  int slave_ = -1;
  std::string slave_path_;
};

}  // namespace servo_sim
