// The far end of a line: a thread that answers every word read at once, with
// one blocking read for the request and one write for the reply, so that it
// is never what a transaction waits for beyond the kernel's own hand-over.
// Or, to stand for a servo's turnaround or a line's time, a set time after
// the request is in: the thread spins until then, since a timer's wake-up
// on this kind of machine is late by tens of microseconds.
#pragma once

#include <chrono>
#include <thread>

#include "protocols.h"

namespace bench {

class Responder {
 public:
  // Starts answering on the master side of a pseudo-terminal whose slave is
  // open already, each reply `reply_after` after its request was read.
  Responder(int master, const Protocol& protocol,
            std::chrono::nanoseconds reply_after = std::chrono::nanoseconds::zero());
  // Joins the thread, which ends when the slave side has been closed: close
  // it first.
  ~Responder();
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

 private:
  void run() const;

  int master_;
  const Protocol& protocol_;
  std::chrono::nanoseconds reply_after_;
  std::thread thread_;
};

}  // namespace bench
