/* A first look at a B3M servo bus: which servos answer and what their memory
 * holds; with --write, also a word written to each and a byte to all of them
 * with one packet.
 *
 *   dunmere_tour --port /dev/ttyUSB0 [--baud 1500000] [--ids 0-20] [--write]
 */
#include "dunmere.h"
#include "line_rates.h"
#include "open_failure.h"

#include "example_common.h"
#include "example_options.h"

/* The address --write writes. On the virtual bus it is plain memory; on a
 * real servo it can set the motor going or change a stored setting, which is
 * why nothing is written there unless the user asks. */
enum { kScanBudgetMs = 20, kBudgetMs = 100, kWriteAddress = 0x2C };

static const char kUsage[] =
    "usage: dunmere_tour --port NAME [--baud N] [--ids FIRST-LAST] [--write]\n"
    "       dunmere_tour --help | --version\n"
    "\n"
    "A first look at a B3M servo bus: pings each ID, reads the memory of every\n"
    "servo that answers, and shows that a read from the broadcast ID is refused.\n"
    "\n"
    "  --port NAME        the serial device: /dev/ttyUSB0, COM3, \\\\.\\COM10\n"
    "  --baud N           the line's rate (default " LINE_RATES_TEXT(LINE_RATES_B3M_DEFAULT) ")\n"
    "  --ids FIRST-LAST   the IDs to ping (default 0-9)\n"
    "  --write            also write servo memory: a word at 0x2C of each servo\n"
    "                     found, then one synchronised write of a byte there to\n"
    "                     all of them, each read back. Without --write nothing\n"
    "                     is written. On a real servo that address can move the\n"
    "                     motor or change a stored setting: give --write only\n"
    "                     where that is safe, as on servo-sim's virtual bus.\n"
    "  --help             this text\n"
    "  --version          the program's version\n";

int main(int argc, char** argv) {
  struct options o;
  uint8_t found[255];
  int count = 0, id, i, done;
  uint16_t status = 0;
  ComPort* port;

  setvbuf(stdout, NULL, _IONBF, 0);
  done = read_options(argc, argv, &o, LINE_RATES_B3M_DEFAULT, kUsage,
                      "dunmere_tour " DUNMERE_VERSION_STRING);
  if (done >= 0) return done;
  port = B3M_OpenPort(o.port, o.baud);
  if (!port) {
    /* Taken first: anything else may change the error the open left. */
    const uint32_t error = open_failure_last_error();
    char why[512];
    fprintf(stderr, "dunmere_tour: %s\n",
            open_failure_describe(o.port, o.baud, error, why, sizeof why));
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
  if (!o.write && count > 0) printf("Reading only: --write also writes to them (see --help).\n");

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
    if (!o.write) continue;
    if (B3M_WriteWordData(port, (uint8_t)id, kWriteAddress, (uint16_t)(0x2700 + id), kBudgetMs,
                          &status) &&
        B3M_ReadWordData(port, (uint8_t)id, kWriteAddress, word, kBudgetMs, &status)) {
      printf("  ID %3d wrote 0x%04X at 0x%02X, read back 0x%04X\n", id, 0x2700 + id, kWriteAddress,
             word[0] | word[1] << 8);
    } else {
      printf("  ID %3d word write and read failed, status %s\n", id, status_text(status));
    }
  }

  if (o.write && count > 0) {
    /* One packet for every servo found: each servo's ID and data byte, then
     * the address and the servo count. The first ID becomes the packet's.
     * A part goes in while it and the two closing bytes still fit. */
    uint8_t payload[2 * 255 + 2];
    int length = 0;
    for (i = 0; i < count && length + 2 + 2 <= B3M_MAX_SYNC_LENGTH; ++i) {
      payload[length++] = found[i];
      payload[length++] = (uint8_t)(0x50 + found[i]);
    }
    payload[length++] = kWriteAddress;
    payload[length++] = (uint8_t)i;
    if (B3M_WriteSyncData(port, payload, length, &status)) {
      int sent = i;
      printf("Synchronised write to %d servo(s) sent; reading back:\n", sent);
      for (i = 0; i < sent; ++i) {
        uint8_t value = 0;
        if (B3M_ReadByteData(port, found[i], kWriteAddress, &value, kBudgetMs, &status)) {
          printf("  ID %3d holds 0x%02X at 0x%02X\n", found[i], value, kWriteAddress);
        }
      }
    } else {
      printf("Synchronised write failed, status %s\n", status_text(status));
    }
  }

  if (!B3M_ReadWordData(port, 255, 0, (uint8_t[2]){0}, kBudgetMs, &status)) {
    printf("A read from the broadcast ID is refused: status %s\n", status_text(status));
  }
  B3M_ClosePort(port);
  return count > 0 ? 0 : 1;
}
