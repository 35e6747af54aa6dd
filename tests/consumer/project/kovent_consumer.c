/* A host program built against an installed kovent, the way a user builds one:
 * the header from the prefix, the library found by CMake or pkg-config. Each
 * call below needs no device, so a wrong header, library or calling
 * convention shows as a wrong answer or a crash. Exit status 0: all answers
 * right. */
#include <stdio.h>

#include "kovent.h"

int main(void) {
  int failures = 0;
  uint16_t status = 0;
  uint8_t byte = 0;
  double before, after;

  if (RS_OpenPort("/nonexistent/servo-bus", 115200) != NULL) {
    puts("kovent: a device that does not exist opened");
    ++failures;
  }
  if (RS_ClosePort(NULL)) {
    puts("kovent: closing a null port succeeded");
    ++failures;
  }
  if (RS_ReadByteData(NULL, 1, 0, &byte, 10, &status) || status != NullHandle) {
    printf("kovent: a read on a null port left status 0x%04X\n", (unsigned)status);
    ++failures;
  }
  before = GetQueryPerformanceCounter();
  after = GetQueryPerformanceCounter();
  /* Also false for the infinity or NaN of a clock that was never set up. */
  if (!(after >= before && after - before < 1000.0)) {
    printf("kovent: the clock read %f, then %f\n", before, after);
    ++failures;
  }
  if (failures == 0) puts("kovent consumer: every answer right");
  return failures == 0 ? 0 : 1;
}
