/* A host program of the guest, on the RS library as any user's would be:
 *
 *   unplug_host loop DEVICE ADAPTER BUDGET_MS  reads servo 1 in a loop, asks
 *       the machine's host to pull ADAPTER out once a read has succeeded, and
 *       reports the call that was in flight when the device went away
 *   unplug_host read DEVICE                    one read of servo 1
 *   unplug_host hold DEVICE SECONDS            holds the port open a while
 *
 * Exit status 0 when what it saw is what a host may count on: the call in
 * flight fails within its budget, the port reports itself inactive, and close
 * returns at once; a read on a present adapter reads. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "kovent.h"

enum { kServo = 1, kAddress = 42, kLoopLimitMs = 30000, kPromptCloseMs = 100 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int read_once(const char* device) {
  ComPort* port = RS_OpenPort(device, 115200);
  if (port == NULL) {
    perror(device);
    return 1;
  }
  uint8_t data[2] = {0, 0};
  uint16_t status = 0;
  const bool ok = RS_ReadWordData(port, kServo, kAddress, data, 100, &status);
  printf("read of servo %d on %s: %s, status 0x%04X, value 0x%02X%02X\n", kServo, device,
         ok ? "ok" : "failed", status, data[1], data[0]);
  RS_ClosePort(port);
  return ok ? 0 : 1;
}

static int hold(const char* device, int seconds) {
  ComPort* port = RS_OpenPort(device, 115200);
  if (port == NULL) {
    perror(device);
    return 1;
  }
  printf("holding %s (pid %ld)\n", device, (long)getpid());
  fflush(stdout);
  sleep((unsigned)seconds);
  RS_ClosePort(port);
  return 0;
}

static int loop(const char* device, const char* adapter, int budget_ms) {
  ComPort* port = RS_OpenPort(device, 115200);
  if (port == NULL) {
    perror(device);
    return 1;
  }
  uint8_t data[2];
  uint16_t status = 0;
  if (!RS_ReadWordData(port, kServo, kAddress, data, budget_ms, &status)) {
    printf("the first read failed, status 0x%04X: nothing to pull out from under\n", status);
    RS_ClosePort(port);
    return 1;
  }
  /* The host waits a moment before it acts, so that reads are under way. */
  printf("@@vm request unplug %s 300\n", adapter);
  fflush(stdout);
  const double start = now_ms();
  long reads = 0;
  double began = 0, took = 0;
  bool ok = true;
  while (ok && now_ms() - start < kLoopLimitMs) {
    began = now_ms();
    ok = RS_ReadWordData(port, kServo, kAddress, data, budget_ms, &status);
    took = now_ms() - began;
    ++reads;
  }
  if (ok) {
    printf("no read failed in %d ms: the adapter was not pulled out\n", kLoopLimitMs);
    RS_ClosePort(port);
    return 1;
  }
  const bool active = RS_Active(port);
  const double close_began = now_ms();
  const bool closed = RS_ClosePort(port);
  const double close_took = now_ms() - close_began;
  printf("reads before the unplug: %ld\n", reads - 1);
  printf("call in flight: RS_ReadWordData failed after %.1f ms (budget %d ms), status 0x%04X\n",
         took, budget_ms, status);
  printf("RS_Active after it: %s\n", active ? "true" : "false");
  printf("RS_ClosePort: %s after %.2f ms\n", closed ? "true" : "false", close_took);
  int failures = 0;
  if (took >= 2.0 * budget_ms) {
    printf("FAILED: the call in flight outlasted twice its budget\n");
    ++failures;
  }
  if (status == 0) {
    printf("FAILED: the failed call left no status bit\n");
    ++failures;
  }
  if (active) {
    printf("FAILED: the port still reports itself active\n");
    ++failures;
  }
  if (!closed || close_took >= kPromptCloseMs) {
    printf("FAILED: close did not return at once with true\n");
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (argc == 3 && strcmp(argv[1], "read") == 0) return read_once(argv[2]);
  if (argc == 4 && strcmp(argv[1], "hold") == 0) return hold(argv[2], atoi(argv[3]));
  if (argc == 5 && strcmp(argv[1], "loop") == 0) return loop(argv[2], argv[3], atoi(argv[4]));
  fprintf(stderr,
          "usage: unplug_host loop DEVICE ADAPTER BUDGET_MS | read DEVICE | hold DEVICE SECONDS\n");
  return 2;
}
