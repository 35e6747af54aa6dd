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

/*
 * Packets and transactions. Each takes the port first and the status word
 * last (may be null). Argument checks run first, in the order each lists;
 * the first that fails replaces the word with its one flag and nothing is
 * sent. Once the checks pass the word is set to 0 and only gains bits: the
 * servo's flags byte (low eight bits), and on success possibly Timeout as a
 * late-reply mark. A failed OS write leaves PortError alone. The buffer, source
 * and destination pointers are used during the call only.
 *
 * Budgets are the milliseconds a receive may take from its start to the last
 * byte of the reply; 0 or less fails at once with Timeout.
 */

/* Sends one command packet: FA AF, ID, flag, the payload (3 to 180 bytes),
 * XOR checksum of ID, flag and payload. Input already waiting is discarded
 * first. Checks: NullHandle; port not open, PortError; length out of range,
 * LengthError; null payload, PortError. True if every byte was written; a
 * short write is false with no bit. */
KOVENT_API bool KOVENT_CALL RS_TxPacket(ComPort* port, uint8_t id, uint8_t flag,
                                        const uint8_t* payload, int32_t length, uint16_t* status);

/* Receives one return packet into buffer (FD DF, ID, flags, address, length L,
 * count, L data bytes, checksum; L + 8 bytes in all). received (may be null)
 * gets the bytes read, also on failure. Checks: NullHandle; port not open or
 * null buffer, PortError; size below 6, HeaderError. Fails with Timeout (too
 * few bytes in time), HeaderError (bad header, ID 255, or more than size
 * bytes announced) or ChecksumError. */
KOVENT_API bool KOVENT_CALL RS_RxPacket(ComPort* port, uint8_t* buffer, int32_t size,
                                        int32_t* received, int32_t budget_ms, uint16_t* status);

/* Reads length (1 to 180) bytes of servo memory from address into
 * destination. Checks: NullHandle; PortError; ID 255, BroadcastRead; length,
 * LengthError; null destination, PortError. A reply from another ID adds
 * IdMismatch, one of the wrong length LengthError; destination is then left
 * untouched. */
KOVENT_API bool KOVENT_CALL RS_ReadBlockData(ComPort* port, uint8_t id, uint8_t address,
                                             uint8_t* destination, int32_t length,
                                             int32_t budget_ms, uint16_t* status);
/* A block read of 2 bytes, copied in the order the servo sent them (low byte
 * first). */
KOVENT_API bool KOVENT_CALL RS_ReadWordData(ComPort* port, uint8_t id, uint8_t address,
                                            uint8_t* destination, int32_t budget_ms,
                                            uint16_t* status);
/* A block read of 1 byte. */
KOVENT_API bool KOVENT_CALL RS_ReadByteData(ComPort* port, uint8_t id, uint8_t address,
                                            uint8_t* destination, int32_t budget_ms,
                                            uint16_t* status);

/* Writes length bytes from source to servo memory at address. Lengths 1 to
 * 177 fit in one packet; 178 to 180 pass the checks but are refused by the
 * send with LengthError; others give LengthError at once. A null source gives
 * PortError. ID 255 writes every servo and returns once the packet is written;
 * any other ID must answer with a 26-byte reply (else LengthError) from itself
 * (else IdMismatch). */
KOVENT_API bool KOVENT_CALL RS_WriteBlockData(ComPort* port, uint8_t id, uint8_t address,
                                              const uint8_t* source, int32_t length,
                                              int32_t budget_ms, uint16_t* status);
/* A block write of the value's two bytes, low byte first. */
KOVENT_API bool KOVENT_CALL RS_WriteWordData(ComPort* port, uint8_t id, uint8_t address,
                                             uint16_t value, int32_t budget_ms, uint16_t* status);
/* A block write of one byte. */
KOVENT_API bool KOVENT_CALL RS_WriteByteData(ComPort* port, uint8_t id, uint8_t address,
                                             uint8_t value, int32_t budget_ms, uint16_t* status);

/* True if servo id answers with a 26-byte reply of its own. A reply from
 * another ID or of another length is false with no bit added. */
KOVENT_API bool KOVENT_CALL RS_Ping(ComPort* port, uint8_t id, int32_t budget_ms, uint16_t* status);

/* Sends a payload laid out by the host (address, length of one servo's part,
 * number of servos, then the parts) to ID 0 with flag 0; nothing is read.
 * Checks: NullHandle; PortError; a length below 3 or above 180, LengthError;
 * null payload, PortError; the payload's length byte times its count byte,
 * plus 3, not equal to the length, LengthError. */
KOVENT_API bool KOVENT_CALL RS_WriteSyncData(ComPort* port, const uint8_t* payload, int32_t length,
                                             uint16_t* status);

#ifdef __cplusplus
}
#endif

#endif /* KOVENT_H */
