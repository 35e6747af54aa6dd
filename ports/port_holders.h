/* Which processes hold a device open, from /proc: what a user needs to know
   when a port is in use. Linux only. */
#ifndef SERVO_TOOLS_PORT_HOLDERS_H
#define SERVO_TOOLS_PORT_HOLDERS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct port_holder {
  long pid;
  char command[32]; /* /proc/PID/comm: at most 15 characters in practice */
};

/* Fills up to `capacity` holders of `device` (any name of it: a by-id link
   and the kernel name find the same holders) and returns how many. Processes
   whose descriptors this user may not read are not seen. *more is set when
   there were more holders than room. */
int port_holders_find(const char* device, struct port_holder* out, int capacity, int* more);

#ifdef __cplusplus
}
#endif

#endif
