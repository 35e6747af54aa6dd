/** @file
 * dunmere: drives B3M-series servos on one serial line.
 *
 * Every call is synchronous and runs on the calling thread; the library starts
 * no threads. Results are one-byte booleans (C's bool: a foreign caller reads
 * one byte, not a 4-byte BOOL; C#: [return: MarshalAs(UnmanagedType.I1)]).
 * Operations that take a status word (uint16_t*, last; C#: ref ushort) report
 * into it what went wrong, the servo's own status byte and a late-reply mark
 * (StatusFlag). A null status pointer is allowed and changes no result.
 *
 * Threads: calls may come from several threads at once. Each transaction (the
 * reads, writes, ping and synchronised write) holds its port for its send and
 * its receive, so threads sharing a port each get their own reply; ports do
 * not wait for each other. A raw B3M_TxPacket followed by B3M_RxPacket is two
 * separate calls: another thread's transaction can fall between them. Never
 * close a port, or open another of the same name, while another thread is
 * using it; never use a handle after it is closed.
 *
 * Linking: libdunmere.so (-ldunmere, pkg-config dunmere, CMake
 * dunmere::dunmere) on Linux; on Windows dunmere_x64.dll with the import
 * library libdunmere_x64.dll.a (MinGW) or dunmere_x64.lib (MSVC).
 */
#ifndef DUNMERE_H
#define DUNMERE_H

#include <stdbool.h>
#include <stdint.h>

/** @{ */
/** The library's version: major.minor.patch. A new major version may change
 * the functions' declarations; minor and patch versions keep them. */
#define DUNMERE_VERSION_MAJOR 1
#define DUNMERE_VERSION_MINOR 0
#define DUNMERE_VERSION_PATCH 0
#define DUNMERE_VERSION_STRING "1.0.0"
/** @} */

/** @file
 * The Windows API calling convention (__stdcall: the called function removes
 * its arguments) on i386 Windows; the platform's own convention everywhere
 * else. It is what C#'s DllImport (CallingConvention.Winapi, its default) and
 * most foreign-function loaders assume for a DLL. This library is built for
 * x86-64 Windows, where there is only one convention. */
#if defined(_WIN32) && !defined(_WIN64)
#define DUNMERE_CALL __stdcall
#else
#define DUNMERE_CALL
#endif

#if defined(_WIN32)
#if defined(DUNMERE_BUILDING)
#define DUNMERE_API /**< exported through the module-definition file */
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

/** An open port. Opaque: only its address is handed out. */
typedef struct ComPort ComPort;

#ifndef SERVO_STATUS_FLAG_DEFINED
#define SERVO_STATUS_FLAG_DEFINED
/** Bits of the 16-bit status word. The high byte says what went wrong; the low
 * byte is the servo's own status byte from its reply, copied unchanged. */
enum StatusFlag {
  NullHandle = 0x8000,      /**< the port handle passed is null */
  BroadcastRead = 0x4000,   /**< a read was addressed to the broadcast ID 255 */
  IdMismatch = 0x2000,      /**< the reply came from another ID */
  LengthError = 0x1000,     /**< a length out of range, or a reply of the wrong length */
  HeaderError = 0x0800,     /**< buffer too small, or a malformed reply header */
  PortError = 0x0400,       /**< port not open, null buffer, or the OS write failed */
  ChecksumError = 0x0200,   /**< the reply's checksum does not match */
  Timeout = 0x0100,         /**< the reply did not come in time; alone on success: it came late */
  DeviceStatusMask = 0x00FF /**< the servo's own status byte */
};
#endif

/** @file
 * The servo's own status byte: in B3M, the status byte of every reply (its
 * third byte, after the size and the command answered). Its bits are the
 * servo's errors and state, as the servo's manual defines them. The library
 * copies it into the status word's low byte (status & DeviceStatusMask)
 * unchanged and fails nothing on it: a read that returns true may still carry
 * an error there. */

/** The broadcast ID: every servo hears it and none answers. Writes to it await
 * no answer; reads from it (and B3M_Ping) are refused with BroadcastRead. */
#define B3M_BROADCAST_ID 0xFF

/** The command bytes that this library's transactions send (B3M_TxPacket's
 * command). A servo answers command C with C | B3M_REPLY_BIT in its reply's
 * second byte: 0x83 for a read, 0x84 for a write. Every command packet the
 * library sends carries the option byte 0x80. */
#define B3M_COMMAND_READ 0x03  /**< the reads and B3M_Ping */
#define B3M_COMMAND_WRITE 0x04 /**< the writes and B3M_WriteSyncData */
#define B3M_REPLY_BIT 0x80     /**< set in the reply's command byte: C | B3M_REPLY_BIT */

/** @{ */
/** Address and length limits, side by side:
 *   read   any address 0 to 255, length 0 to B3M_MAX_READ_LENGTH (247);
 *          address plus length is not checked: the servo answers for its
 *          own memory.
 *   write  length 0 or more with address + length at most B3M_MAX_WRITE_END
 *          (247): a write of 7 bytes at 240 is sent, of 8 refused; at
 *          address 0 at most 247 bytes.
 *   synchronised write  a payload of 4 to B3M_MAX_SYNC_LENGTH (251) bytes. */
#define B3M_MAX_READ_LENGTH 247
#define B3M_MAX_WRITE_END 247
#define B3M_MAX_SYNC_LENGTH 251
/** @} */

/** @file
 * Port operations. They take no status word.
 */

/** B3M_OpenPort: opens a serial port at a baud rate, 8 data bits, no parity,
 * one stop bit, no flow control. The device is held exclusively until closed.
 * Linux: a USB serial adapter's driver is asked for low-latency mode (its
 * latency timer would hold replies back); close turns it off again if open
 * turned it on.
 *   name       the device name, passed to the OS unchanged: "COM3",
 *              "/dev/ttyUSB0". Windows finds COM10 and above only as
 *              "\\.\COM10" ("\\\\.\\COM10" in C source); "COM10" does not open.
 *   baud_rate  the line's rate in bits per second.
 * Returns the port's handle, or null: a null name, a device that does not
 * open or refuses the settings, or 256 ports of this library open already.
 * After a null result the reason is left where the OS leaves its errors:
 * errno on Linux, GetLastError() on Windows. It is the error of the step that
 * failed; undoing the half-opened port does not overwrite it. On Linux: ENOENT
 * no such device, EACCES no permission (the user is not in the device's group,
 * often "dialout"), EBUSY held by another program or another open, ENOTTY not
 * a serial device, EINVAL a rate the driver refused (0 and negative rates
 * included, and a rate the driver answered by setting another one more than
 * 3 % away, as a UART asked for more than its clock allows does). On
 * Windows the Win32 error of the call that failed (2 or 3: no such port; 5:
 * held by another program). A null name leaves EINVAL /
 * ERROR_INVALID_PARAMETER, a full table EMFILE / ERROR_TOO_MANY_OPEN_FILES.
 * Read it at once, before any other call can change it.
 * A port this library has open under the same name is closed first, so its
 * earlier handle is invalid from then on. "The same name": on Windows exactly
 * the same string, case included, of at most 30 characters (a longer name is
 * never found again, so a second open of it fails on the device the first
 * holds); on Linux the same device after following links, whatever its
 * length, so "/dev/serial/by-id/usb-..." and the "/dev/ttyUSB0" it leads to
 * are one port and reopening under either replaces the other.
 * Threads: opens and closes of this library wait for each other, so a slow
 * device open delays them all. */
DUNMERE_API ComPort* DUNMERE_CALL B3M_OpenPort(const char* name, int32_t baud_rate);
/** B3M_ClosePort: closes a port and frees its handle.
 *   port  a handle from B3M_OpenPort.
 * Returns true if it was an open port of this library, now closed; false for
 * null, a port closed already or any other address, which it leaves alone.
 * Bytes written just before are not lost: a write that awaits no answer (a
 * broadcast) still goes out whole. On Linux, where a write returns before
 * its bytes have left, the close first waits for what can still be on its
 * way: the bytes the driver reports queued and those the device itself may
 * buffer (a UART's or an adapter's transmit buffer; none on a
 * pseudo-terminal), at the rate the driver applied, and 20 ms more: never
 * longer than the bytes not yet answered take at that rate, and 20 ms.
 * There is no wait once a reply has come that proves the far end had the
 * last packet whole (a reply after the packet's own line time, or any reply
 * on a pseudo-terminal), nor on a device that has gone. The same holds for
 * B3M_ChangeBaudrate and for the release at exit.
 * Threads: no other thread may be using the port or waiting for it. Ports
 * still open when the library is unloaded are closed then. At process exit on
 * Linux, where other threads may still be inside a call, they are only given
 * back to other programs (buffers emptied, exclusive hold and low-latency
 * mode undone): their handles stay valid until the process ends. This holds
 * however the host got the library (linked at build time, loaded with dlopen
 * or preloaded). Only the process that opened a port gives its device back:
 * a child made with fork() that closes the port it inherited, or exits, only
 * drops its own hold, and the parent's port stays exactly as it was.
 * Forked children: a port inherited through fork() stays the parent's. In
 * the child, B3M_ClosePort drops the child's own hold and B3M_Active answers;
 * every packet and transaction on it fails at once with PortError, and
 * B3M_ChangeBaudrate returns false, so the child never waits on a lock a
 * thread of the parent held at the fork. The child's opens, closes and exit
 * never wait on such a lock either; it may open the device anew only once
 * the parent has let it go. */
DUNMERE_API bool DUNMERE_CALL B3M_ClosePort(ComPort* port);
/** B3M_ChangeBaudrate: changes the line's rate; nothing else is changed.
 *   port       an open port.
 *   baud_rate  the new rate in bits per second.
 * Returns true if the OS accepted the rate; false for a null or closed port
 * or a refused rate. Linux: a rate the driver answered by setting another one
 * more than 3 % away is refused too, and the line keeps its earlier rate;
 * errno is EINVAL then. Both of the driver's buffers are emptied first. The
 * rate is kept for B3M_CalcTimeout even when the OS refused it.
 * Threads: it waits only for a single send or receive, not for a whole
 * transaction: called while another thread's transaction is under way on the
 * port, it can fall between that send and its receive and drop the reply in
 * flight (that transaction then fails with Timeout). Change the rate while no
 * other thread uses the port. */
DUNMERE_API bool DUNMERE_CALL B3M_ChangeBaudrate(ComPort* port, int32_t baud_rate);
/** B3M_Active: whether the device is still there.
 *   port  an open port.
 * Returns true while the device answers a query of its settings; false for
 * null, or once the device is gone (a USB adapter unplugged).
 * Threads: takes no lock; any thread, while the port is open. */
DUNMERE_API bool DUNMERE_CALL B3M_Active(ComPort* port);

/** GetQueryPerformanceCounter: a monotonic clock, the one receive budgets are
 * measured with. No arguments. Returns milliseconds with a fractional part,
 * from an arbitrary origin: only differences mean something.
 * Threads: takes no lock; any thread. */
DUNMERE_API double DUNMERE_CALL GetQueryPerformanceCounter(void);

/** @file
 * Packets and transactions. Each takes the port first and the status word
 * last (may be null). Arguments: port, an open port; id, the servo's ID (0 to
 * 254; 255 is the broadcast ID, which every servo hears and none answers);
 * address, the first byte of servo memory; budget_ms, the milliseconds a
 * receive may take from its start to the last byte of the reply (0 or less
 * fails at once with Timeout).
 *
 * Status word: argument checks run first, in the order each function lists;
 * the first that fails replaces the word with its one flag, and nothing is
 * sent. Past the checks the word is set to 0 (B3M_TxPacket excepted) and then
 * only gains bits, so several can stand together: the servo's status byte
 * (low eight bits), the failure's flag, and on success possibly Timeout as a
 * late-reply mark (the whole reply came, but after its budget). A failed OS
 * write leaves PortError alone in the word. The result, not the word, says
 * whether the call succeeded. Buffers, sources and destinations are used
 * during the call only; a null one where bytes are needed gives PortError.
 *
 * Bits a call can set once its checks pass:
 *   sending     PortError (the OS write failed);
 *   receiving   Timeout (too few bytes in the budget), HeaderError (a size
 *               byte of 255, below 5 or above the buffer), ChecksumError, the
 *               servo's status byte, and the late mark.
 */

/** B3M_TxPacket: sends one command packet of the caller's own: size (length +
 * 5), command, 0x80, id, the payload, and the low eight bits of the sum of all
 * those bytes. Input already waiting is discarded first. Nothing is read:
 * receive the reply with B3M_RxPacket. The ID comes before the command here,
 * although the command comes first in the packet.
 *   command  the servo command.
 *   payload  length bytes (0 to 250); may be null for length 0.
 * Returns true if every byte was written; a short write is false with no bit.
 * Checks: NullHandle; port not open, PortError; length out of range,
 * LengthError; null payload with a length above 0, PortError. Then: PortError
 * if the write fails. Unlike every other operation this one does not clear
 * the word: on success it is left as the caller had it.
 * Threads: holds the port for the send only. */
DUNMERE_API bool DUNMERE_CALL B3M_TxPacket(ComPort* port, uint8_t id, uint8_t command,
                                           const uint8_t* payload, int32_t length,
                                           uint16_t* status);

/** B3M_RxPacket: receives one reply into buffer: size S, command + 0x80,
 * status, ID, S - 5 data bytes, additive checksum; S bytes in all.
 *   buffer    size bytes; the reply is stored from its first byte on.
 *   received  may be null; gets the bytes read, also on failure.
 * Returns true for a whole reply with a sound size and checksum, also if it
 * came late (Timeout in the word then marks it).
 * Checks: NullHandle; port not open or null buffer, PortError; size 0 or
 * less, HeaderError. Then: Timeout (too few bytes in time), HeaderError (S of
 * 255, below 5 or above size; the rest stays unread until the next send), the
 * servo's status byte, ChecksumError.
 * Threads: holds the port for the receive only; time spent waiting for
 * another thread's call to end is not charged to the budget. */
DUNMERE_API bool DUNMERE_CALL B3M_RxPacket(ComPort* port, uint8_t* buffer, int32_t size,
                                           int32_t* received, int32_t budget_ms, uint16_t* status);

/** B3M_ReadBlockData: reads servo memory.
 *   destination  gets length bytes, in the order the servo sent them; written
 *                only on success; may be null for length 0.
 *   length       0 to 247.
 * Returns true once servo id's reply to the read carried the bytes.
 * Checks: NullHandle; port not open, PortError; id 255, BroadcastRead (a
 * broadcast read is refused: no servo would answer it); length out of range,
 * LengthError; null destination with a length above 0, PortError. Then: the
 * sending and receiving bits; IdMismatch for a reply from another ID, else
 * LengthError for one of another length, else HeaderError for one that
 * answers another command.
 * Threads: one transaction, a unit against the port's other transactions. */
DUNMERE_API bool DUNMERE_CALL B3M_ReadBlockData(ComPort* port, uint8_t id, uint8_t address,
                                                uint8_t* destination, int32_t length,
                                                int32_t budget_ms, uint16_t* status);
/** B3M_ReadWordData: B3M_ReadBlockData of 2 bytes into destination, low byte
 * first as the servo keeps them, whatever the host's byte order. Same result,
 * bits and threads. */
DUNMERE_API bool DUNMERE_CALL B3M_ReadWordData(ComPort* port, uint8_t id, uint8_t address,
                                               uint8_t* destination, int32_t budget_ms,
                                               uint16_t* status);
/** B3M_ReadByteData: B3M_ReadBlockData of 1 byte into destination. Same
 * result, bits and threads. */
DUNMERE_API bool DUNMERE_CALL B3M_ReadByteData(ComPort* port, uint8_t id, uint8_t address,
                                               uint8_t* destination, int32_t budget_ms,
                                               uint16_t* status);

/** B3M_WriteBlockData: writes servo memory.
 *   source  length bytes to write from address on; may be null for length 0.
 *   length  0 or more; address plus length may not pass 247.
 * Returns true once servo id acknowledged the write; for id 255, which writes
 * every servo and awaits no answer, once the packet is written.
 * Checks: NullHandle; port not open, PortError; length below 0 or too long,
 * LengthError; null source with a length above 0, PortError. Then: the
 * sending and receiving bits (HeaderError for a reply above 10 bytes);
 * LengthError for a reply that is not 5 bytes, else IdMismatch for one from
 * another ID, else HeaderError for one that answers another command.
 * Threads: one transaction, a unit against the port's other transactions. */
DUNMERE_API bool DUNMERE_CALL B3M_WriteBlockData(ComPort* port, uint8_t id, uint8_t address,
                                                 const uint8_t* source, int32_t length,
                                                 int32_t budget_ms, uint16_t* status);
/** B3M_WriteWordData: B3M_WriteBlockData of value's two bytes, low byte first.
 * Same result, bits and threads. */
DUNMERE_API bool DUNMERE_CALL B3M_WriteWordData(ComPort* port, uint8_t id, uint8_t address,
                                                uint16_t value, int32_t budget_ms,
                                                uint16_t* status);
/** B3M_WriteByteData: B3M_WriteBlockData of one byte, value. Same result,
 * bits and threads. */
DUNMERE_API bool DUNMERE_CALL B3M_WriteByteData(ComPort* port, uint8_t id, uint8_t address,
                                                uint8_t value, int32_t budget_ms, uint16_t* status);

/** B3M_Ping: whether servo id is there: a B3M_ReadByteData from address 0
 * into a byte of its own, whose result and bits are the ping's.
 * Returns true if servo id answers the read in time. id 255 gives
 * BroadcastRead, like any broadcast read.
 * Threads: one transaction, a unit against the port's other transactions. */
DUNMERE_API bool DUNMERE_CALL B3M_Ping(ComPort* port, uint8_t id, int32_t budget_ms,
                                       uint16_t* status);

/** B3M_WriteSyncData: writes several servos with one packet; nothing is read.
 *   payload  length bytes laid out by the host: the first is the packet's ID
 *            byte, the rest (3 to 250 bytes) the payload of a
 *            B3M_COMMAND_WRITE packet, sent unchanged. For N servos that each
 *            get D data bytes at one address:
 *              ID of the first servo, its D data bytes,
 *              then for each other servo: its ID, its D data bytes,
 *              the address, N.
 *            length is N * (1 + D) + 2. A word goes low byte first.
 *   length   4 to B3M_MAX_SYNC_LENGTH (251).
 *            Example (the layout that dunmere_tour --write and the Python
 *            package's Port.sync_write build): at address 0x2C, servo 1 gets
 *            the byte 0x51 and servo 2 the byte 0x52:
 *              payload  01 51  02 52  2C 02               (length 6)
 *              packet   0A 04 80 01 51 02 52 2C 02 62
 *            For one servo (N = 1) the packet is that servo's ordinary
 *            write, which it answers: write one servo with
 *            B3M_WriteBlockData instead, or its answer stays on the line
 *            until the next send discards it.
 * Returns true once every byte is written: no servo answers, so whether each
 * took its part is seen only by reading it back.
 * The word is cleared before the checks. Checks: NullHandle; port not open,
 * PortError; a length of 3 or less, LengthError; null payload, PortError; a
 * length above 251, LengthError. Then: PortError if the write fails.
 * Threads: one transaction, a unit against the port's other transactions. */
DUNMERE_API bool DUNMERE_CALL B3M_WriteSyncData(ComPort* port, const uint8_t* payload,
                                                int32_t length, uint16_t* status);

/** B3M_CalcTimeout: the line time of count bytes, a starting point for a
 * budget.
 *   port   a port; its last requested baud rate is used.
 *   count  bytes on the line, ten bits each.
 * Returns the milliseconds they take at the port's rate, cut toward zero (12
 * bytes at 300 baud: 400); UINT32_MAX for a result too large for 32 bits; 0
 * for a null port or a stored rate of 0 or less, which a refused rate change
 * can leave behind. No status word.
 * It is the line time only, and cut toward zero: short packets at a high rate
 * come to 0 (a 7-byte read request and its reply at 1500000 baud: 0 ms), and
 * a budget of 0 fails a receive at once with Timeout. As a budget, add to it
 * the time the servo takes to answer, and whatever the host's USB adapter and
 * scheduler add: the bus tool waits the line time of request and reply,
 * rounded up, plus 15 ms for a scan's ping and 100 ms for any other request.
 * Threads: takes no lock; any thread, while the port is open. */
DUNMERE_API uint32_t DUNMERE_CALL B3M_CalcTimeout(ComPort* port, uint32_t count);

#ifdef __cplusplus
}
#endif

#endif /* DUNMERE_H */
