/* A first look at an RS servo bus: which servos answer and what their memory
 * holds; with --write, also a word written to each and a byte to all of
 * them at once.
 *
 *   kovent_tour --port /dev/ttyUSB0 [--baud 115200] [--ids 1-20] [--write]
 */
#include "kovent.h"
#include "line_rates.h"
#include "open_failure.h"

#include "example_common.h"
#include "example_options.h"

/* The address --write writes. On the virtual bus it is plain memory; on a
 * real servo it can be where the motor is told to go, which is why nothing is
 * written there unless the user asks. */
enum { kScanBudgetMs = 20, kBudgetMs = 100, kWriteAddress = 0x1E };

static const char kUsage[] =
    "usage: kovent_tour --port NAME [--baud N] [--ids FIRST-LAST] [--write]\n"
    "       kovent_tour --help | --version\n"
    "\n"
    "A first look at an RS servo bus: pings each ID, reads the memory of every\n"
    "servo that answers, and shows that a read from the broadcast ID is refused.\n"
    "\n"
    "  --port NAME        the serial device: /dev/ttyUSB0, COM3, \\\\.\\COM10\n"
    "  --baud N           the line's rate (default " LINE_RATES_TEXT(LINE_RATES_RS_DEFAULT) ")\n"
    "  --ids FIRST-LAST   the IDs to ping (default 0-9)\n"
    "  --write            also write servo memory: a word at 0x1E of each servo\n"
    "                     found, then one synchronised write of two bytes there to\n"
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
  done = read_options(argc, argv, &o, LINE_RATES_RS_DEFAULT, kUsage,
                      "kovent_tour " KOVENT_VERSION_STRING);
  if (done >= 0) return done;
  port = RS_OpenPort(o.port, o.baud);
  if (!port) {
    /* Taken first: anything else may change the error the open left. */
    const uint32_t error = open_failure_last_error();
    char why[512];
    fprintf(stderr, "kovent_tour: %s\n",
            open_failure_describe(o.port, o.baud, error, why, sizeof why));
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
  if (!o.write && count > 0) printf("Reading only: --write also writes to them (see --help).\n");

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
    if (!o.write) continue;
    if (RS_WriteWordData(port, (uint8_t)id, kWriteAddress, (uint16_t)(0x1200 + id), kBudgetMs,
                         &status) &&
        RS_ReadWordData(port, (uint8_t)id, kWriteAddress, word, kBudgetMs, &status)) {
      printf("  ID %3d wrote 0x%04X at 0x%02X, read back 0x%04X\n", id, 0x1200 + id, kWriteAddress,
             word[0] | word[1] << 8);
    } else {
      printf("  ID %3d word write and read failed, status %s\n", id, status_text(status));
    }
  }

  if (o.write && count > 0) {
    /* One packet for every servo found: address, bytes per servo (its ID and
     * two data bytes), servo count, then each servo's part. */
    uint8_t payload[3 + 3 * 255];
    int length = 3;
    payload[0] = kWriteAddress;
    payload[1] = 3;
    payload[2] = (uint8_t)count;
    for (i = 0; i < count && length + 3 <= RS_MAX_PAYLOAD_LENGTH; ++i) {
      payload[length++] = found[i];
      payload[length++] = (uint8_t)(0x40 + found[i]);
      payload[length++] = 0x00;
    }
    payload[2] = (uint8_t)i;
    if (RS_WriteSyncData(port, payload, length, &status)) {
      printf("Synchronised write to %d servo(s) sent; reading back:\n", i);
      for (i = 0; i < payload[2]; ++i) {
        uint8_t value = 0;
        if (RS_ReadByteData(port, found[i], kWriteAddress, &value, kBudgetMs, &status)) {
          printf("  ID %3d holds 0x%02X at 0x%02X\n", found[i], value, kWriteAddress);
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
