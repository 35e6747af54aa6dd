// A pseudo-terminal: the benchmark holds the master, the code under test
// opens the slave by its path.
#pragma once

namespace bench {

class PseudoTerminal {
 public:
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0; }
  int master() const { return master_; }
  const char* device() const { return device_; }
  // Opens the slave in raw mode, as a program under test that holds it open
  // for the whole run would: the descriptor, or -1.
  int open_raw_slave() const;

 private:
  int master_ = -1;
  char device_[64] = {};
};

}  // namespace bench
