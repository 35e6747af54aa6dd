/*
 * kovent: drives RS-series command servos on one serial line.
 *
 * Every call is synchronous and runs on the calling thread. Results are
 * one-byte booleans; operations that take a status word report into it what
 * went wrong, the servo's own status byte and a late-reply mark (StatusFlag).
 * A null status pointer is allowed and changes no result.
 */
#ifndef KOVENT_H
#define KOVENT_H

#include <stdbool.h>
#include <stdint.h>

/* The Windows API calling convention on i386 Windows; the platform's own
 * convention everywhere else. */
#if defined(_WIN32) && !defined(_WIN64)
#define KOVENT_CALL __stdcall
#else
#define KOVENT_CALL
#endif

#if defined(_WIN32)
#if defined(KOVENT_BUILDING)
#define KOVENT_API /* exported through the module-definition file */
#else
#define KOVENT_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KOVENT_API __attribute__((visibility("default")))
#else
#define KOVENT_API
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
KOVENT_API ComPort* KOVENT_CALL RS_OpenPort(const char* name, int32_t baud_rate);
/* Closes a port this library opened: true once, false for any other address. */
KOVENT_API bool KOVENT_CALL RS_ClosePort(ComPort* port);
/* Changes the line's rate; true if the OS accepted it. Purges both buffers,
 * so a reply in flight on another thread is lost. */
KOVENT_API bool KOVENT_CALL RS_ChangeBaudrate(ComPort* port, int32_t baud_rate);
/* True while the device answers a settings query (false once unplugged). */
KOVENT_API bool KOVENT_CALL RS_Active(ComPort* port);

/* A monotonic clock in milliseconds, with a fractional part. */
KOVENT_API double KOVENT_CALL GetQueryPerformanceCounter(void);

#ifdef __cplusplus
}
#endif

#endif /* KOVENT_H */
