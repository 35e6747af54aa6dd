/* Why a serial port did not open, in words a user can act on.

   Plain C, for every C and C++ host around the libraries (the bus tool, the
   examples): after RS_OpenPort or B3M_OpenPort returns null, the OS error of
   the step that failed is left in errno (Linux) or GetLastError() (Windows).
   Take it with open_failure_last_error() at once, then describe it. */
#ifndef SERVO_TOOLS_OPEN_FAILURE_H
#define SERVO_TOOLS_OPEN_FAILURE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The OS error a failed open left: errno on Linux, GetLastError() on Windows.
   Call it first, before anything else can change it. */
uint32_t open_failure_last_error(void);

/* A sentence for people: why `device` did not open at `baud`, with the hint
   to act on (dialout group; which process holds it, from /proc; write
   \\.\COM10 for COM10 and above; not a serial device; rate refused).
   Always NUL-terminated, cut to size. Returns out. */
const char* open_failure_describe(const char* device, int32_t baud, uint32_t os_error, char* out,
                                  size_t size);

/* A stable key for the kind, for JSON: "permission_denied", "busy",
   "no_such_device", "not_a_serial_device", "rate_refused", "other". The
   device (may be null) tells a character device that is no terminal, whatever
   its driver answered, from a terminal whose driver refused the rate. */
const char* open_failure_kind(const char* device, uint32_t os_error);

#ifdef __cplusplus
}
#endif

#endif
