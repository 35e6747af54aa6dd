/** @file
 * kovent: drives RS-series command servos on one serial line.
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
 * not wait for each other. A raw RS_TxPacket followed by RS_RxPacket is two
 * separate calls: another thread's transaction can fall between them. Never
 * close a port, or open another of the same name, while another thread is
 * using it; never use a handle after it is closed.
 *
 * Linking: libkovent.so (-lkovent, pkg-config kovent, CMake kovent::kovent) on
 * Linux; on Windows kovent_x64.dll or kovent_x32.dll with the import library
 * libkovent_x64.dll.a / libkovent_x32.dll.a (MinGW) or kovent_x64.lib /
 * kovent_x32.lib (MSVC). kovent_x32.dll exports each function under its plain
 * name and its decorated name (RS_OpenPort and RS_OpenPort@8).
 */
#ifndef KOVENT_H
#define KOVENT_H

#include <stdbool.h>
#include <stdint.h>

/** @{ */
/** The library's version: major.minor.patch. A new major version may change
 * the functions' declarations; minor and patch versions keep them. */
#define KOVENT_VERSION_MAJOR 1
#define KOVENT_VERSION_MINOR 0
#define KOVENT_VERSION_PATCH 0
#define KOVENT_VERSION_STRING "1.0.0"
/** @} */

/** @file
 * The Windows API calling convention (__stdcall: the called function removes
 * its arguments) on i386 Windows; the platform's own convention everywhere
 * else. It is what C#'s DllImport (CallingConvention.Winapi, its default) and
 * most foreign-function loaders assume for a DLL; one that defaults to the C
 * convention (Python's ctypes.CDLL) must be told (ctypes.WinDLL). A caller
 * that declares the functions itself must declare them __stdcall on i386. */
#if defined(_WIN32) && !defined(_WIN64)
#define KOVENT_CALL __stdcall
#else
#define KOVENT_CALL
#endif

#if defined(_WIN32)
#if defined(KOVENT_BUILDING)
#define KOVENT_API /**< exported through the module-definition file */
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

/** An open port. Opaque: only its address is handed out. */
typedef struct ComPort ComPort;

#ifndef SERVO_STATUS_FLAG_DEFINED
#define SERVO_STATUS_FLAG_DEFINED
/** Bits of the 16-bit status word. The high byte says what went wrong; the low
 * byte is the servo's own flags byte from its reply, copied unchanged. */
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
 * The servo's own status byte: in RS, the flags byte of every return packet
 * (its fourth byte, after FD DF and the ID). Its bits are the servo's alarms
 * and state, as the servo's manual defines them. The library copies it into
 * the status word's low byte (status & DeviceStatusMask) unchanged and fails
 * nothing on it: a read that returns true may still carry an alarm there. */

/** The broadcast ID: every servo hears it and none answers. Writes to it await
 * no answer; reads from it are refused with BroadcastRead. */
#define RS_BROADCAST_ID 0xFF

/** The flag bytes that this library's transactions send (RS_TxPacket's flag).
 * A host that drives a command of its own with RS_TxPacket picks its flag
 * from the servo's manual; these are the three the library itself uses. */
#define RS_FLAG_NO_REPLY 0x00     /**< no answer: writes to ID 255, RS_WriteSyncData */
#define RS_FLAG_REPLY_STATUS 0x09 /**< writes and RS_Ping: a 26-byte answer, 18 data bytes */
#define RS_FLAG_REPLY_MEMORY 0x0F /**< reads: an answer carrying the memory asked for */

/** @{ */
/** Length limits of the transactions, in data bytes: a read of 1 to
 * RS_MAX_READ_LENGTH, a write of 1 to RS_MAX_WRITE_LENGTH (one packet holds
 * 180 payload bytes, 3 of them the address, length and count fields), and a
 * synchronised write payload of at most RS_MAX_PAYLOAD_LENGTH bytes. */
#define RS_MAX_READ_LENGTH 180
#define RS_MAX_WRITE_LENGTH 177
#define RS_MAX_PAYLOAD_LENGTH 180
/** @} */

/** @file
 * Port operations. They take no status word.
 */

/** RS_OpenPort: opens a serial port at a baud rate, 8 data bits, no parity,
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
KOVENT_API ComPort* KOVENT_CALL RS_OpenPort(const char* name, int32_t baud_rate);
/** RS_ClosePort: closes a port and frees its handle.
 *   port  a handle from RS_OpenPort.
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
 * RS_ChangeBaudrate and for the release at exit.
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
 * the child, RS_ClosePort drops the child's own hold and RS_Active answers;
 * every packet and transaction on it fails at once with PortError, and
 * RS_ChangeBaudrate returns false, so the child never waits on a lock a
 * thread of the parent held at the fork. The child's opens, closes and exit
 * never wait on such a lock either; it may open the device anew only once
 * the parent has let it go. */
KOVENT_API bool KOVENT_CALL RS_ClosePort(ComPort* port);
/** RS_ChangeBaudrate: changes the line's rate; nothing else is changed.
 *   port       an open port.
 *   baud_rate  the new rate in bits per second.
 * Returns true if the OS accepted the rate; false for a null or closed port
 * or a refused rate. Linux: a rate the driver answered by setting another one
 * more than 3 % away is refused too, and the line keeps its earlier rate;
 * errno is EINVAL then. Both of the driver's buffers are emptied first.
 * Threads: it waits only for a single send or receive, not for a whole
 * transaction: called while another thread's transaction is under way on the
 * port, it can fall between that send and its receive and drop the reply in
 * flight (that transaction then fails with Timeout). Change the rate while no
 * other thread uses the port. */
KOVENT_API bool KOVENT_CALL RS_ChangeBaudrate(ComPort* port, int32_t baud_rate);
/** RS_Active: whether the device is still there.
 *   port  an open port.
 * Returns true while the device answers a query of its settings; false for
 * null, or once the device is gone (a USB adapter unplugged).
 * Threads: takes no lock; any thread, while the port is open. */
KOVENT_API bool KOVENT_CALL RS_Active(ComPort* port);

/** GetQueryPerformanceCounter: a monotonic clock, the one receive budgets are
 * measured with. No arguments. Returns milliseconds with a fractional part,
 * from an arbitrary origin: only differences mean something.
 * Threads: takes no lock; any thread. */
KOVENT_API double KOVENT_CALL GetQueryPerformanceCounter(void);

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
 * sent. Once the checks pass the word is set to 0 and only gains bits, so
 * several can stand together: the servo's flags byte (low eight bits), the
 * failure's flag, and on success possibly Timeout as a late-reply mark (the
 * whole reply came, but after its budget). A failed OS write leaves PortError
 * alone in the word. The result, not the word, says whether the call
 * succeeded. Buffers, sources and destinations are used during the call only.
 *
 * Bits a call can set once its checks pass:
 *   sending     PortError (the OS write failed);
 *   receiving   Timeout (too few bytes in the budget), HeaderError (a bad
 *               header, ID 255, or more bytes announced than the buffer
 *               holds), ChecksumError, the servo's flags byte, and the late
 *               mark.
 */

/** RS_TxPacket: sends one command packet of the caller's own: FA AF, id, flag,
 * the payload, and the XOR of id, flag and payload. Input already waiting is
 * discarded first. Nothing is read: receive the reply with RS_RxPacket.
 *   flag     what the servo is to do and whether it answers.
 *   payload  length bytes (3 to 180): by the servo's protocol its address,
 *            length and count fields first.
 * Returns true if every byte was written; a short write is false with no bit.
 * Checks: NullHandle; port not open, PortError; length out of range,
 * LengthError; null payload, PortError. Then: PortError if the write fails.
 * Threads: holds the port for the send only. */
KOVENT_API bool KOVENT_CALL RS_TxPacket(ComPort* port, uint8_t id, uint8_t flag,
                                        const uint8_t* payload, int32_t length, uint16_t* status);

/** RS_RxPacket: receives one return packet into buffer: FD DF, ID, flags,
 * address, length L, count, L data bytes, checksum; L + 8 bytes in all.
 *   buffer    size bytes; the packet is stored from its first byte on.
 *   received  may be null; gets the bytes read, also on failure.
 * Returns true for a whole packet with a sound header and checksum, also if
 * it came late (Timeout in the word then marks it).
 * Checks: NullHandle; port not open or null buffer, PortError; size below 6,
 * HeaderError. Then: Timeout (too few bytes in time), HeaderError (not FD DF,
 * ID 255, or L + 8 above size; the rest stays unread until the next send),
 * the servo's flags byte, ChecksumError.
 * Threads: holds the port for the receive only; time spent waiting for
 * another thread's call to end is not charged to the budget. */
KOVENT_API bool KOVENT_CALL RS_RxPacket(ComPort* port, uint8_t* buffer, int32_t size,
                                        int32_t* received, int32_t budget_ms, uint16_t* status);

/** RS_ReadBlockData: reads servo memory.
 *   destination  gets length bytes, in the order the servo sent them; written
 *                only on success.
 *   length       1 to 180.
 * Returns true once servo id's reply carried the bytes.
 * Checks: NullHandle; port not open, PortError; id 255, BroadcastRead (a
 * broadcast read is refused: no servo would answer it); length out of range,
 * LengthError; null destination, PortError. Then: the sending and receiving
 * bits (HeaderError for a reply announcing 249 or more bytes); IdMismatch for
 * a reply from another ID, else LengthError for one of another length.
 * Threads: one transaction, a unit against the port's other transactions. */
KOVENT_API bool KOVENT_CALL RS_ReadBlockData(ComPort* port, uint8_t id, uint8_t address,
                                             uint8_t* destination, int32_t length,
                                             int32_t budget_ms, uint16_t* status);
/** RS_ReadWordData: RS_ReadBlockData of 2 bytes into destination, in the order
 * the servo sent them: low byte first, whatever the host's byte order. Same
 * result, bits and threads. */
KOVENT_API bool KOVENT_CALL RS_ReadWordData(ComPort* port, uint8_t id, uint8_t address,
                                            uint8_t* destination, int32_t budget_ms,
                                            uint16_t* status);
/** RS_ReadByteData: RS_ReadBlockData of 1 byte into destination. Same result,
 * bits and threads. */
KOVENT_API bool KOVENT_CALL RS_ReadByteData(ComPort* port, uint8_t id, uint8_t address,
                                            uint8_t* destination, int32_t budget_ms,
                                            uint16_t* status);

/** RS_WriteBlockData: writes servo memory.
 *   source  length bytes to write from address on.
 *   length  1 to 177: what one packet holds.
 * Returns true once servo id acknowledged the write; for id 255, which writes
 * every servo and awaits no answer, once the packet is written.
 * Checks: NullHandle; port not open, PortError; length below 1 or above 180,
 * LengthError; null source, PortError. Then: LengthError from the send for
 * lengths 178 to 180; the sending and receiving bits; LengthError for an
 * acknowledgement that is not 26 bytes, else IdMismatch for one from another
 * ID.
 * Threads: one transaction, a unit against the port's other transactions. */
KOVENT_API bool KOVENT_CALL RS_WriteBlockData(ComPort* port, uint8_t id, uint8_t address,
                                              const uint8_t* source, int32_t length,
                                              int32_t budget_ms, uint16_t* status);
/** RS_WriteWordData: RS_WriteBlockData of value's two bytes, low byte first.
 * Same result, bits and threads. */
KOVENT_API bool KOVENT_CALL RS_WriteWordData(ComPort* port, uint8_t id, uint8_t address,
                                             uint16_t value, int32_t budget_ms, uint16_t* status);
/** RS_WriteByteData: RS_WriteBlockData of one byte, value. Same result, bits
 * and threads. */
KOVENT_API bool KOVENT_CALL RS_WriteByteData(ComPort* port, uint8_t id, uint8_t address,
                                             uint8_t value, int32_t budget_ms, uint16_t* status);

/** RS_Ping: whether servo id is there. It sends flag RS_FLAG_REPLY_STATUS
 * with the payload 00 00 01 (a write of no bytes), which a servo answers.
 * Returns true if servo id answers with a 26-byte acknowledgement of its own.
 * A sound reply from another ID or of another length is false with no bit
 * added (unlike the reads, no IdMismatch or LengthError): false with no flag
 * in the high byte means that a whole reply came, but not servo id's
 * acknowledgement (a servo that answers under another ID, say). Garbled
 * replies give HeaderError or ChecksumError, silence Timeout. To see what
 * came, send the same packet with RS_TxPacket and look at what RS_RxPacket
 * returns, as the bus tool's scan does. id 255 is not refused, but no servo
 * answers it: false with Timeout.
 * Checks: NullHandle; port not open, PortError. Then: the sending and
 * receiving bits.
 * Threads: one transaction, a unit against the port's other transactions. */
KOVENT_API bool KOVENT_CALL RS_Ping(ComPort* port, uint8_t id, int32_t budget_ms, uint16_t* status);

/** RS_WriteSyncData: writes several servos with one packet; nothing is read.
 *   payload  length bytes laid out by the host, sent unchanged to ID 0 with
 *            flag RS_FLAG_NO_REPLY:
 *              byte 0      the address every servo is written at;
 *              byte 1      the length P of one servo's part: its ID byte plus
 *                          its data bytes (so P - 1 data bytes per servo);
 *              byte 2      the number of servos, N;
 *              then N parts of P bytes each: the servo's ID, then its P - 1
 *              data bytes (a word low byte first).
 *            length is 3 + P * N, at most RS_MAX_PAYLOAD_LENGTH.
 *            Example (the layout that kovent_tour --write and the Python
 *            package's Port.sync_write build): at address 0x1E, servo 1 gets
 *            the word 0x0041 and servo 2 the word 0x0042:
 *              payload  1E 03 02  01 41 00  02 42 00         (length 9)
 *              packet   FA AF 00 00 1E 03 02 01 41 00 02 42 00 1F
 * Returns true once every byte is written: no servo answers, so whether each
 * took its part is seen only by reading it back.
 * Checks: NullHandle; port not open, PortError; length below 3 or above 180,
 * LengthError; null payload, PortError; the payload's part length times its
 * servo count, plus 3, not equal to length, LengthError. Then: PortError if
 * the write fails.
 * Threads: one transaction, a unit against the port's other transactions. */
KOVENT_API bool KOVENT_CALL RS_WriteSyncData(ComPort* port, const uint8_t* payload, int32_t length,
                                             uint16_t* status);

#ifdef __cplusplus
}
#endif

#endif /* KOVENT_H */
