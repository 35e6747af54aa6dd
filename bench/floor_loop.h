/*
 * The floor a transaction cannot go below: the same request and reply bytes
 * moved by the plainest loop over the same kind of line. The kernel ends each
 * read at the reply's last byte (VMIN), so a transaction is a write and one
 * blocking read, with a flush of the input before them and a poll() between
 * them where the client needs those.
 */
#ifndef SERVO_BENCH_FLOOR_LOOP_H
#define SERVO_BENCH_FLOOR_LOOP_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the device raw, with reads that block until reply_size bytes are in
 * and polls that report it readable only then. Returns the descriptor, or -1. */
int floor_open(const char* device, size_t reply_size);

/* The barest client there is: `count` transactions of a write of `request`
 * and one read of reply_size bytes into `reply`, without flushing the input
 * first; returns how many got their whole reply. Without a deadline it needs
 * a far end that answers every request. */
long floor_transactions_unflushed(int fd, const uint8_t* request, size_t request_size,
                                  uint8_t* reply, size_t reply_size, long count);

/* The same with the input flushed before each request, so that a late reply
 * to an earlier one is not read as this one's. */
long floor_transactions(int fd, const uint8_t* request, size_t request_size, uint8_t* reply,
                        size_t reply_size, long count);

/* The same, but each waits at most budget_ms for its reply, as a receive that
 * must end at a deadline has to: poll() until the reply is in, then one read.
 * No receive with a deadline can take fewer system calls on a tty. */
long floor_transactions_with_deadline(int fd, const uint8_t* request, size_t request_size,
                                      uint8_t* reply, size_t reply_size, int budget_ms, long count);

#ifdef __cplusplus
}
#endif

#endif
