// The far end of a line: a thread that answers every word read at once, with
// one blocking read for the request and one write for the reply, so that it
// is never what a transaction waits for beyond the kernel's own hand-over.
#pragma once

#include <thread>

#include "protocols.h"

namespace bench {

class Responder {
 public:
  // Starts answering on the master side of a pseudo-terminal whose slave is
  // open already.
  Responder(int master, const Protocol& protocol);
  // Joins the thread, which ends when the slave side has been closed: close
  // it first.
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

 private:
  void run() const;

  int master_;
  const Protocol& protocol_;
  std::thread thread_;
};

}  // namespace bench
