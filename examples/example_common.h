/* What both example programs share: their command line and the status word
 * spelled out in flag names. Plain C, public headers only. */
#ifndef EXAMPLE_COMMON_H
#define EXAMPLE_COMMON_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct options {
  const char* port;
  int32_t baud;
  int first_id;
  int last_id;
};

static int parse_options(int argc, char** argv, struct options* o, int default_baud) {
  int i;
  o->port = NULL;
  o->baud = default_baud;
  o->first_id = 0;
  o->last_id = 9;
  i = 1;
  while (i < argc) {
    const char* a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : NULL;
    if (strcmp(a, "--port") == 0 && v) {
      o->port = v;
    } else if (strcmp(a, "--baud") == 0 && v) {
      o->baud = (int32_t)strtol(v, NULL, 10);
    } else if (strcmp(a, "--ids") == 0 && v) {
      if (sscanf(v, "%d-%d", &o->first_id, &o->last_id) != 2) return 0;
    } else {
      return 0;
    }
    i += 2; /* every option takes a value */
  }
  return o->port != NULL && o->baud > 0 && o->first_id >= 0 && o->last_id <= 254 &&
         o->first_id <= o->last_id;
}

/* "0x0102 (Timeout, servo status 0x02)" */
static const char* status_text(uint16_t status) {
  static char text[160];
  static const struct {
    uint16_t bit;
    const char* name;
  } flags[] = {{NullHandle, "NullHandle"},   {BroadcastRead, "BroadcastRead"},
               {IdMismatch, "IdMismatch"},   {LengthError, "LengthError"},
               {HeaderError, "HeaderError"}, {PortError, "PortError"},
               {ChecksumError, "ChecksumError"}, {Timeout, "Timeout"}};
  size_t i, n;
  n = (size_t)snprintf(text, sizeof text, "0x%04X (", status);
  for (i = 0; i < sizeof flags / sizeof flags[0]; ++i) {
    if (status & flags[i].bit) n += (size_t)snprintf(text + n, sizeof text - n, "%s, ", flags[i].name);
  }
  if (status & DeviceStatusMask) {
    n += (size_t)snprintf(text + n, sizeof text - n, "servo status 0x%02X, ", status & DeviceStatusMask);
  }
  if (status == 0) n += (size_t)snprintf(text + n, sizeof text - n, "clean, ");
  snprintf(text + n - 2, sizeof text - (n - 2), ")");
  return text;
}

static void print_bytes(const uint8_t* bytes, int count) {
  int i;
  for (i = 0; i < count; ++i) printf(" %02X", bytes[i]);
  printf("\n");
}

#endif /* EXAMPLE_COMMON_H */
