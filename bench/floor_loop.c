/*
 * Opens a tty so that one read() returns one whole reply, then runs write-and-read transactions on
 * it. The three public loops only choose whether the shared one flushes and polls. They rely on
 * the VMIN set at opening, so reply_size must be the same in both calls.
 */
#include "floor_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int floor_open(const char* device, size_t reply_size) {
  const int fd = open(device, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct termios t;
  if (tcgetattr(fd, &t) != 0) {
    close(fd);
    return -1;
  }
  cfmakeraw(&t);
  t.c_cc[VMIN] = (cc_t)reply_size;
  /* With no timer a read cannot end early on part of a reply, and Linux's poll() heeds VMIN only
     while VTIME is 0. */
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/* The three loops are one: each step is there or not, so that they differ
 * in nothing else. */
static long transactions(int fd, int flush, const uint8_t* request, size_t request_size,
                         uint8_t* reply, size_t reply_size, int budget_ms, long count) {
  long whole = 0;
  for (long i = 0; i < count; ++i) {
    if (flush) tcflush(fd, TCIFLUSH);
    if (write(fd, request, request_size) != (ssize_t)request_size) continue;
    if (budget_ms > 0) {
      struct pollfd p = {fd, POLLIN, 0};
      /* A timeout (0) or an error (-1) skips the read, which could block past the deadline; the
         next round's flush drops a reply that has come in late by then. */
      if (poll(&p, 1, budget_ms) != 1) continue;
    }
    if (read(fd, reply, reply_size) == (ssize_t)reply_size) ++whole;
  }
  return whole;
}

long floor_transactions_unflushed(int fd, const uint8_t* request, size_t request_size,
                                  uint8_t* reply, size_t reply_size, long count) {
  return transactions(fd, 0, request, request_size, reply, reply_size, 0, count);
}

long floor_transactions(int fd, const uint8_t* request, size_t request_size, uint8_t* reply,
                        size_t reply_size, long count) {
  return transactions(fd, 1, request, request_size, reply, reply_size, 0, count);
}

long floor_transactions_with_deadline(int fd, const uint8_t* request, size_t request_size,
                                      uint8_t* reply, size_t reply_size, int budget_ms,
                                      long count) {
  return transactions(fd, 1, request, request_size, reply, reply_size, budget_ms, count);
}
