/*
 * dunmere: drives B3M-series servos on one serial line.
 *
 * Every call is synchronous and runs on the calling thread. Results are
 * one-byte booleans; operations that take a status word report into it what
 * went wrong, the servo's own status byte and a late-reply mark (StatusFlag).
 * A null status pointer is allowed and changes no result.
 */
#ifndef DUNMERE_H
#define DUNMERE_H

#include <stdbool.h>
#include <stdint.h>

/* The Windows API calling convention on i386 Windows; the platform's own
 * convention everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#define DUNMERE_CALL __stdcall
#else
#define DUNMERE_CALL
#endif

#if defined(_WIN32)
#if defined(DUNMERE_BUILDING)
#define DUNMERE_API /* exported through the module-definition file */
#else
#define DUNMERE_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define DUNMERE_API __attribute__((visibility("default")))
#else
#define DUNMERE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An open port. Opaque: only its address is handed out. */
typedef struct ComPort ComPort;

#ifndef SERVO_STATUS_FLAG_DEFINED
#define SERVO_STATUS_FLAG_DEFINED
/* Bits of the 16-bit status word. */
enum StatusFlag {
  NullHandle = 0x8000,      /* the port handle passed is null */
  BroadcastRead = 0x4000,   /* a read was addressed to the broadcast ID 255 */
  IdMismatch = 0x2000,      /* the reply came from another ID */
  LengthError = 0x1000,     /* a length out of range, or a reply of the wrong length */
  HeaderError = 0x0800,     /* buffer too small, or a malformed reply header */
  PortError = 0x0400,       /* port not open, null buffer, or the OS write failed */
  ChecksumError = 0x0200,   /* the reply's checksum does not match */
  Timeout = 0x0100,         /* the reply did not come in time; alone on success: it came late */
  DeviceStatusMask = 0x00FF /* the servo's own status byte */
};
#endif

/* Opens a serial port by device name ("COM3", "\\\\.\\COM10", "/dev/ttyUSB0")
 * at a baud rate, 8N1 without flow control. A port of exactly the same name
 * that is already open is closed first. Returns null on failure. */
DUNMERE_API ComPort* DUNMERE_CALL B3M_OpenPort(const char* name, int32_t baud_rate);
/* Closes a port this library opened: true once, false for any other address. */
DUNMERE_API bool DUNMERE_CALL B3M_ClosePort(ComPort* port);
/* Changes the line's rate; true if the OS accepted it. Purges both buffers,
 * so a reply in flight on another thread is lost. */
DUNMERE_API bool DUNMERE_CALL B3M_ChangeBaudrate(ComPort* port, int32_t baud_rate);
/* True while the device answers a settings query (false once unplugged). */
DUNMERE_API bool DUNMERE_CALL B3M_Active(ComPort* port);

/* A monotonic clock in milliseconds, with a fractional part. */
DUNMERE_API double DUNMERE_CALL GetQueryPerformanceCounter(void);

#ifdef __cplusplus
}
#endif

#endif /* DUNMERE_H */
