/* A host program of the MSVC ABI linked against kovent_x64.lib or
 * kovent_x32.lib: clang for a *-windows-msvc target, lld-link, no C runtime.
 * On i386 every call goes to a decorated name (_RS_ReadBlockData@28), which
 * the import library must resolve to an export of kovent_x32.dll, and the
 * stack must be the same after each call as before. The entry point's result
 * is the exit status: 0 when every answer is right, else the number of the
 * first wrong one. */
#include "kovent.h"

/* The MSVC ABI's mark that a program uses floating point; the C runtime would
 * define it. */
int _fltused; /* NOLINT(bugprone-reserved-identifier): the ABI names it */

int entry(void) {
  uint16_t status = 0;
  uint8_t bytes[2];
  double before, after;

  if (RS_OpenPort("\\\\.\\COM250", 115200) != 0) return 1;
  if (RS_ClosePort(0)) return 2;
  if (RS_ReadBlockData(0, 1, 42, bytes, 2, 10, &status) || status != NullHandle) return 3;
  status = 0;
  if (RS_Ping(0, 1, 10, &status) || status != NullHandle) return 4;
  before = GetQueryPerformanceCounter();
  after = GetQueryPerformanceCounter();
  if (!(after >= before && after - before < 1000.0)) return 5;
  return 0;
}
