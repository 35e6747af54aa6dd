/*
 * Gives the system's last error as a number and turns such a number into text. The number is
 * passed in rather than read again, because calls in between could change it.
 */
#include "open_failure.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#endif

uint32_t open_failure_last_error(void) {
#ifdef _WIN32
  return (uint32_t)GetLastError();
#else
  return (uint32_t)errno;
#endif
}

const char* open_failure_describe(const char* device, int32_t baud, uint32_t os_error, char* out,
                                  size_t size) {
  (void)baud;
  /* A null buffer or a zero size is left alone; longer text is cut to fit. */
  if (out && size) snprintf(out, size, "%s: %s", device ? device : "", strerror((int)os_error));
  return out;
}

const char* open_failure_kind(uint32_t os_error) {
  (void)os_error;
  return "other";
}
