/* A first look at an RS servo bus: which servos answer, what their memory
 * holds, and a write to each of them at once.
 *
 *   kovent_tour --port /dev/ttyUSB0 [--baud 115200] [--ids 1-20]
 */
#include "kovent.h"

#include "example_common.h"

enum { kScanBudgetMs = 20, kBudgetMs = 100, kUserArea = 0x1E };

int main(int argc, char** argv) {
  struct options o;
  uint8_t found[255];
  int count = 0, id, i;
  uint16_t status = 0;
  ComPort* port;

  setvbuf(stdout, NULL, _IONBF, 0);
  if (!parse_options(argc, argv, &o, 115200)) {
    fprintf(stderr, "usage: %s --port NAME [--baud N] [--ids FIRST-LAST]\n", argv[0]);
    return 2;
  }
  port = RS_OpenPort(o.port, o.baud);
  if (!port) {
    fprintf(stderr, "cannot open %s\n", o.port);
    return 1;
  }
  printf("RS bus on %s at %d baud\n", o.port, (int)o.baud);

  printf("Scanning IDs %d to %d with ping:\n", o.first_id, o.last_id);
  for (id = o.first_id; id <= o.last_id; ++id) {
    if (RS_Ping(port, (uint8_t)id, kScanBudgetMs, &status)) {
      printf("  ID %3d answers, status %s\n", id, status_text(status));
      found[count++] = (uint8_t)id;
    }
  }
  printf("%d servo(s) found\n", count);

  for (i = 0; i < count; ++i) {
    uint8_t memory[18];
    uint8_t word[2];
    id = found[i];
    if (RS_ReadBlockData(port, (uint8_t)id, 42, memory, sizeof memory, kBudgetMs, &status)) {
      printf("  ID %3d memory 42..59:", id);
      print_bytes(memory, sizeof memory);
    } else {
      printf("  ID %3d block read failed, status %s\n", id, status_text(status));
    }
    if (RS_WriteWordData(port, (uint8_t)id, kUserArea, (uint16_t)(0x1200 + id), kBudgetMs,
                         &status) &&
        RS_ReadWordData(port, (uint8_t)id, kUserArea, word, kBudgetMs, &status)) {
      printf("  ID %3d wrote 0x%04X at 0x%02X, read back 0x%04X\n", id, 0x1200 + id, kUserArea,
             word[0] | word[1] << 8);
    } else {
      printf("  ID %3d word write and read failed, status %s\n", id, status_text(status));
    }
  }

  if (count > 0) {
    /* One packet for every servo found: address, bytes per servo (its ID and
     * two data bytes), servo count, then each servo's part. */
    uint8_t payload[3 + 3 * 255];
    int length = 3;
    payload[0] = kUserArea;
    payload[1] = 3;
    payload[2] = (uint8_t)count;
    for (i = 0; i < count && length + 3 <= 180; ++i) {
      payload[length++] = found[i];
      payload[length++] = (uint8_t)(0x40 + found[i]);
      payload[length++] = 0x00;
    }
    payload[2] = (uint8_t)i;
    if (RS_WriteSyncData(port, payload, length, &status)) {
      printf("Synchronised write to %d servo(s) sent; reading back:\n", i);
      for (i = 0; i < payload[2]; ++i) {
        uint8_t value = 0;
        if (RS_ReadByteData(port, found[i], kUserArea, &value, kBudgetMs, &status)) {
          printf("  ID %3d holds 0x%02X at 0x%02X\n", found[i], value, kUserArea);
        }
      }
    } else {
      printf("Synchronised write failed, status %s\n", status_text(status));
    }
  }

  if (!RS_ReadWordData(port, 255, 0, (uint8_t[2]){0}, kBudgetMs, &status)) {
    printf("A read from the broadcast ID is refused: status %s\n", status_text(status));
  }
  RS_ClosePort(port);
  return count > 0 ? 0 : 1;
}
