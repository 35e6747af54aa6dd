/* word_reads DEVICE RATE COUNT: reads servo 1's word at address 42 COUNT
 * times through the RS library and prints the wall time and the process's
 * CPU time per read, for comparing one line's driver with another's (run it
 * under strace -c for the system calls per read). Exit status 0 when every
 * read succeeded. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include "kovent.h"

static double seconds(struct timeval t) {
  return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: word_reads DEVICE RATE COUNT\n");
    return 2;
  }
  const int count = atoi(argv[3]);
  ComPort* port = RS_OpenPort(argv[1], atoi(argv[2]));
  if (port == NULL) {
    perror(argv[1]);
    return 1;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  int failed = 0;
  uint16_t status = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t data[2];
    /* A second's budget: the guest is emulated, and on a loaded host a
       reply may come later than any real line's; the checks count system
       calls and CPU, not time. */
    if (!RS_ReadWordData(port, 1, 42, data, 1000, &status)) ++failed;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  RS_ClosePort(port);
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const double wall =
      (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  printf(
      "%s at %s: %d reads, %d failed (last status 0x%04X); per read %.0f us wall, %.0f us CPU "
      "(%.0f user, %.0f system)\n",
      argv[1], argv[2], count, failed, status, wall / count * 1e6,
      (seconds(usage.ru_utime) + seconds(usage.ru_stime)) / count * 1e6,
      seconds(usage.ru_utime) / count * 1e6, seconds(usage.ru_stime) / count * 1e6);
  return failed == 0 ? 0 : 1;
}
