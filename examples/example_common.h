/* What both example programs print alike: the status word spelled out in
 * flag names, and bytes in hex. Plain C, public headers only. */
#ifndef EXAMPLE_COMMON_H
#define EXAMPLE_COMMON_H

#include <stdint.h>
#include <stdio.h>

/* "0x0102 (Timeout, servo status 0x02)" */
static const char* status_text(uint16_t status) {
  static char text[160];
  static const struct {
    uint16_t bit;
    const char* name;
  } flags[] = {{NullHandle, "NullHandle"},       {BroadcastRead, "BroadcastRead"},
               {IdMismatch, "IdMismatch"},       {LengthError, "LengthError"},
               {HeaderError, "HeaderError"},     {PortError, "PortError"},
               {ChecksumError, "ChecksumError"}, {Timeout, "Timeout"}};
  size_t i, n;
  n = (size_t)snprintf(text, sizeof text, "0x%04X (", status);
  for (i = 0; i < sizeof flags / sizeof flags[0]; ++i) {
    if (status & flags[i].bit)
      n += (size_t)snprintf(text + n, sizeof text - n, "%s, ", flags[i].name);
  }
  if (status & DeviceStatusMask) {
    n += (size_t)snprintf(text + n, sizeof text - n, "servo status 0x%02X, ",
                          status & DeviceStatusMask);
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
