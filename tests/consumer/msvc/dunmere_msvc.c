/* A host program of the MSVC ABI linked against dunmere_x64.lib: clang for
 * the x86_64-windows-msvc target, lld-link, no C runtime. Each call must go
 * through the import library to an export of dunmere_x64.dll. The entry
 * point's result is the exit status: 0 when every answer is right, else the
 * number of the first wrong one. */
#include "dunmere.h"

/* The MSVC ABI's mark that a program uses floating point; the C runtime would
 * define it. */
int _fltused; /* NOLINT(bugprone-reserved-identifier): the ABI names it */

int entry(void) {
  uint16_t status = 0;
  uint8_t bytes[2];
  double before, after;

  if (B3M_OpenPort("\\\\.\\COM250", 115200) != 0) return 1;
  if (B3M_ClosePort(0)) return 2;
  if (B3M_ReadBlockData(0, 1, 42, bytes, 2, 10, &status) || status != NullHandle) return 3;
  status = 0;
  if (B3M_Ping(0, 1, 10, &status) || status != NullHandle) return 4;
  before = GetQueryPerformanceCounter();
  after = GetQueryPerformanceCounter();
  if (!(after >= before && after - before < 1000.0)) return 5;
  return 0;
}
