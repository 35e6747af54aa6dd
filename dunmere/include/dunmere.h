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

/*
 * Packets and transactions. Each takes the port first and the status word
 * last (may be null). Argument checks run first, in the order each lists; the
 * first that fails replaces the word with its one flag and nothing is sent.
 * Past the checks the word is set to 0 (B3M_TxPacket excepted) and then only
 * gains bits: the servo's status byte (low eight bits) and, on success,
 * possibly Timeout as a late-reply mark. A failed OS write leaves PortError
 * alone. Buffers, sources and destinations are used during the call only; a
 * null one where bytes are needed gives PortError.
 *
 * A budget is the milliseconds a receive may take from its start to the last
 * byte of the reply; 0 or less fails at once with Timeout.
 */

/* Sends one command packet: size (length + 5), command, 0x80, ID, the payload
 * (0 to 250 bytes), and the low eight bits of the sum of all those bytes.
 * Input already waiting is discarded first. Checks: NullHandle; port not
 * open, PortError; length out of range, LengthError; null payload with a
 * length above 0, PortError. True if every byte was written; a short write is
 * false with no bit. Unlike every other operation this one does not clear the
 * word: on success it is left as the caller had it. */
DUNMERE_API bool DUNMERE_CALL B3M_TxPacket(ComPort* port, uint8_t id, uint8_t command,
                                           const uint8_t* payload, int32_t length,
                                           uint16_t* status);

/* Receives one reply into buffer: size S, command + 0x80, status, ID, S - 5
 * data bytes, additive checksum. received (may be null) gets the bytes read,
 * also on failure. Checks: NullHandle; port not open or null buffer,
 * PortError; size 0 or less, HeaderError. Fails with Timeout (too few bytes
 * in time), HeaderError (S of 255, below 5 or above size; the rest is left
 * unread) or ChecksumError. */
DUNMERE_API bool DUNMERE_CALL B3M_RxPacket(ComPort* port, uint8_t* buffer, int32_t size,
                                           int32_t* received, int32_t budget_ms, uint16_t* status);

/* Reads length (0 to 247) bytes of servo memory from address into destination,
 * in the order the servo sent them. Checks: NullHandle; PortError; ID 255,
 * BroadcastRead; length, LengthError; null destination, PortError. The reply
 * is checked for the ID (IdMismatch), then its length (LengthError), then its
 * command (HeaderError); destination is written only on success. */
DUNMERE_API bool DUNMERE_CALL B3M_ReadBlockData(ComPort* port, uint8_t id, uint8_t address,
                                                uint8_t* destination, int32_t length,
                                                int32_t budget_ms, uint16_t* status);
/* A read of 2 bytes, low byte first as the servo keeps them. */
DUNMERE_API bool DUNMERE_CALL B3M_ReadWordData(ComPort* port, uint8_t id, uint8_t address,
                                               uint8_t* destination, int32_t budget_ms,
                                               uint16_t* status);
/* A read of 1 byte. */
DUNMERE_API bool DUNMERE_CALL B3M_ReadByteData(ComPort* port, uint8_t id, uint8_t address,
                                               uint8_t* destination, int32_t budget_ms,
                                               uint16_t* status);

/* Writes length bytes from source to servo memory at address; address plus
 * length may not pass 247. Checks: NullHandle; PortError; length below 0 or
 * too long, LengthError; null source, PortError. ID 255 writes every servo
 * and returns once the packet is written; any other ID must answer with a
 * 5-byte reply (else LengthError) of its own (else IdMismatch) to the write
 * (else HeaderError). */
DUNMERE_API bool DUNMERE_CALL B3M_WriteBlockData(ComPort* port, uint8_t id, uint8_t address,
                                                 const uint8_t* source, int32_t length,
                                                 int32_t budget_ms, uint16_t* status);
/* A write of the value's two bytes, low byte first. */
DUNMERE_API bool DUNMERE_CALL B3M_WriteWordData(ComPort* port, uint8_t id, uint8_t address,
                                                uint16_t value, int32_t budget_ms,
                                                uint16_t* status);
/* A write of one byte. */
DUNMERE_API bool DUNMERE_CALL B3M_WriteByteData(ComPort* port, uint8_t id, uint8_t address,
                                                uint8_t value, int32_t budget_ms, uint16_t* status);

/* A read of one byte from address 0, whose result and bits are the ping's:
 * true if servo id answers in time. ID 255 gives BroadcastRead. */
DUNMERE_API bool DUNMERE_CALL B3M_Ping(ComPort* port, uint8_t id, int32_t budget_ms,
                                       uint16_t* status);

/* Writes several servos with one packet laid out by the host: its first byte
 * is the packet's ID, the rest (3 to 250 bytes) the write command's payload.
 * Nothing is read. The word is cleared first. Checks: NullHandle; PortError;
 * a length of 3 or less, LengthError; null payload, PortError; a length above
 * 251, LengthError. True once every byte is written. */
DUNMERE_API bool DUNMERE_CALL B3M_WriteSyncData(ComPort* port, const uint8_t* payload,
                                                int32_t length, uint16_t* status);

/* The milliseconds that count bytes take on the line at the port's baud rate,
 * ten bits a byte, cut toward zero (12 bytes at 300 baud: 400). Takes no lock.
 * 0 for a null port or a stored rate of 0 or less, which a refused rate change
 * leaves behind; as a budget, 0 fails a receive at once. A result too large
 * for 32 bits is given as UINT32_MAX. */
DUNMERE_API uint32_t DUNMERE_CALL B3M_CalcTimeout(ComPort* port, uint32_t count);

#ifdef __cplusplus
}
#endif

#endif /* DUNMERE_H */
