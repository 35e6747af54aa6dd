/* A first look at a B3M servo bus: which servos answer, what their memory
 * holds, and a write to each of them with one packet.
 *
 *   dunmere_tour --port /dev/ttyUSB0 [--baud 1500000] [--ids 0-20]
 */
#include "dunmere.h"

#include "example_common.h"

enum { kScanBudgetMs = 20, kBudgetMs = 100, kUserArea = 0x2C };

int main(int argc, char** argv) {
  struct options o;
  uint8_t found[255];
  int count = 0, id, i;
  uint16_t status = 0;
  ComPort* port;

  setvbuf(stdout, NULL, _IONBF, 0);
  if (!parse_options(argc, argv, &o, 1500000)) {
    fprintf(stderr, "usage: %s --port NAME [--baud N] [--ids FIRST-LAST]\n", argv[0]);
    return 2;
  }
  port = B3M_OpenPort(o.port, o.baud);
  if (!port) {
    fprintf(stderr, "cannot open %s\n", o.port);
    return 1;
  }
  printf("B3M bus on %s at %d baud (1000 bytes take %u ms on the line)\n", o.port, (int)o.baud,
         (unsigned)B3M_CalcTimeout(port, 1000));

  printf("Scanning IDs %d to %d with ping:\n", o.first_id, o.last_id);
  for (id = o.first_id; id <= o.last_id; ++id) {
    if (B3M_Ping(port, (uint8_t)id, kScanBudgetMs, &status)) {
      printf("  ID %3d answers, status %s\n", id, status_text(status));
      found[count++] = (uint8_t)id;
    }
  }
  printf("%d servo(s) found\n", count);

  for (i = 0; i < count; ++i) {
    uint8_t memory[16];
    uint8_t word[2];
    id = found[i];
    if (B3M_ReadBlockData(port, (uint8_t)id, 0, memory, sizeof memory, kBudgetMs, &status)) {
      printf("  ID %3d memory 0..15:", id);
      print_bytes(memory, sizeof memory);
    } else {
      printf("  ID %3d block read failed, status %s\n", id, status_text(status));
    }
    if (B3M_WriteWordData(port, (uint8_t)id, kUserArea, (uint16_t)(0x2700 + id), kBudgetMs,
                          &status) &&
        B3M_ReadWordData(port, (uint8_t)id, kUserArea, word, kBudgetMs, &status)) {
      printf("  ID %3d wrote 0x%04X at 0x%02X, read back 0x%04X\n", id, 0x2700 + id, kUserArea,
             word[0] | word[1] << 8);
    } else {
      printf("  ID %3d word write and read failed, status %s\n", id, status_text(status));
    }
  }

  if (count > 0) {
    /* One packet for every servo found: each servo's ID and data byte, then
     * the address and the servo count. The first ID becomes the packet's. */
    uint8_t payload[2 * 255 + 2];
    int length = 0;
    for (i = 0; i < count && length + 4 <= 250; ++i) {
      payload[length++] = found[i];
      payload[length++] = (uint8_t)(0x50 + found[i]);
    }
    payload[length++] = kUserArea;
    payload[length++] = (uint8_t)i;
    if (B3M_WriteSyncData(port, payload, length, &status)) {
      int sent = i;
      printf("Multi-servo write to %d servo(s) sent; reading back:\n", sent);
      for (i = 0; i < sent; ++i) {
        uint8_t value = 0;
        if (B3M_ReadByteData(port, found[i], kUserArea, &value, kBudgetMs, &status)) {
          printf("  ID %3d holds 0x%02X at 0x%02X\n", found[i], value, kUserArea);
        }
      }
    } else {
      printf("Multi-servo write failed, status %s\n", status_text(status));
    }
  }

  if (!B3M_ReadWordData(port, 255, 0, (uint8_t[2]){0}, kBudgetMs, &status)) {
    printf("A read from the broadcast ID is refused: status %s\n", status_text(status));
  }
  B3M_ClosePort(port);
  return count > 0 ? 0 : 1;
}
