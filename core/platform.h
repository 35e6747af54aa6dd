// The operating-system services the port core runs on.
//
// Exactly one implementation is linked into each binary: platform_windows.cpp
// (the Win32 serial and locking services), platform_posix.cpp (termios, poll and
// pthreads) or platform_scripted.cpp (a recorded fake line for tests). There is
// no virtual dispatch: the core calls these free functions and the linker picks
// the implementation.
//
// Every value passed here (line settings, timeouts, purge masks) is decided by
// the core; an implementation only carries it out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// A Win32 HANDLE or a POSIX file descriptor, widened to pointer size.
using Handle = std::intptr_t;
inline constexpr Handle kInvalidHandle = -1;

// The device-control block fields the core decides, in Win32 terms. The POSIX
// implementation maps them onto termios.
struct LineSettings {
  std::uint32_t baud_rate = 0;
  std::uint8_t byte_size = 0;
  std::uint8_t parity = 0;     // 0 none
  std::uint8_t stop_bits = 0;  // 0 one stop bit
  bool binary = false;
  bool parity_check = false;
  bool out_cts_flow = false;
  bool out_dsr_flow = false;
  std::uint8_t dtr_control = 0;  // 0 disabled
  bool dsr_sensitivity = false;
  bool tx_continue_on_xoff = false;
  bool out_x = false;
  bool in_x = false;
  bool error_char_replace = false;
  bool null_strip = false;
  std::uint8_t rts_control = 0;  // 0 disabled
  bool abort_on_error = false;
  std::uint16_t xon_lim = 0;
  std::uint16_t xoff_lim = 0;
  char xon_char = 0;
  char xoff_char = 0;
  char error_char = 0;
  char eof_char = 0;
  char evt_char = 0;

  bool operator==(const LineSettings&) const = default;
};

// Win32 COMMTIMEOUTS. With only read_total_constant = T non-zero a read returns
// when all requested bytes are in or T ms after it began; all zero is no limit.
struct Timeouts {
  std::uint32_t read_interval = 0;
  std::uint32_t read_total_multiplier = 0;
  std::uint32_t read_total_constant = 0;
  std::uint32_t write_total_multiplier = 0;
  std::uint32_t write_total_constant = 0;
};

// The OS error the last failed call left: errno, or GetLastError() on
// Windows. Hosts read it after a failed open, so the core keeps the one of the
// step that failed (os_error.h).
std::uint32_t last_error();
void set_last_error(std::uint32_t error);

// Failures the core finds itself, without an OS call, in the OS's own codes,
// so that a host finds them where it finds every other reason.
enum class CoreFailure { kInvalidArgument, kNoMemory, kTooManyPorts };
std::uint32_t error_code(CoreFailure failure);

// How the port table knows a device: `key` is what a new open compares with
// the stored names and what is stored, cut to `stored_length` characters.
// Windows: the given name itself, stored cut to 30 characters, so a longer
// name is never found again. Linux: the device's canonical path (symlinks
// followed) where it can be found, else the given name, stored whole, so every
// name of one device finds the same port. `buffer` (`size` bytes) may hold the
// key; it must outlive its use.
struct TableName {
  const char* key;
  std::size_t stored_length;
};
TableName table_name(const char* given, char* buffer, std::size_t size);

// Opens the device exclusively for reading and writing, synchronous I/O.
// A device held by another program fails with EBUSY on Linux.
bool open_device(const char* name, Handle* out);
// Closes this process's hold on the device. In the process that opened it,
// also undoes exclusivity and any mode the open set; in another one (a child
// made by fork(), which shares the opener's device), only its own descriptor
// goes, and the device stays exactly as the opener has it.
bool close_device(Handle h);
// Whether this process is the one that opened the device. Only it may give
// the device back (purge, release): a forked child shares the very same open
// device, and its exit or close must not take it from its parent.
bool opened_by_this_process(Handle h);
// Called in a child made by fork() for each port it inherited, before any of
// its code runs: from then on opened_by_this_process(h) answers false there.
void mark_inherited(Handle h);
// Process exit while other threads may still be inside calls on the device:
// gives the device back to other programs (bytes written let go onto the
// line, buffers emptied, exclusivity and any mode the open set undone) but
// keeps the handle and everything behind it valid, so a thread that uses it
// meanwhile fails its I/O instead of touching freed memory or a reused
// descriptor. The process's end closes the rest. Called only in the process
// that opened the device.
void release_at_exit(Handle h);

bool set_timeouts(Handle h, const Timeouts& t);
bool set_event_mask(Handle h, std::uint32_t mask);
bool get_line_settings(Handle h, LineSettings* out);
// Fails, with the error of a refused rate, when the driver applies a rate
// other than the one asked for; the device then keeps its earlier settings.
bool set_line_settings(Handle h, const LineSettings& s);
// The settings as the device holds them, whole (a DCB, a termios2), for a
// change of one of them that must leave every other exactly as it was read,
// including those LineSettings does not name and the reserved ones.
struct alignas(8) DeviceSettings {
  unsigned char storage[64];
};
bool read_device_settings(Handle h, DeviceSettings* out);
// Applies `settings` as read, with only the rate replaced by `baud_rate`;
// a rate the driver does not apply fails as in set_line_settings, and
// `settings` stand again.
bool apply_with_rate(Handle h, const DeviceSettings& settings, std::uint32_t baud_rate);

// Emptying the output buffer never drops bytes a write has already handed
// over: as with a synchronous write on Windows, they go out on the line, so a
// packet that awaits no answer survives a close or a rate change made right
// after it. Where the OS's write returns before the bytes have left, the purge
// first waits for what can still be on its way: what the driver reports
// queued and what the device itself may buffer, at the applied rate, and a
// small allowance. Bytes a reply has proven received are not waited for.
bool purge(Handle h, std::uint32_t mask);
bool clear_error(Handle h);

// Blocks until the bytes are handed to the driver.
bool write(Handle h, const std::uint8_t* data, std::uint32_t size, std::uint32_t* written);
// Obeys the last timeouts set; a timeout is a success with a short count.
bool read(Handle h, std::uint8_t* data, std::uint32_t size, std::uint32_t* got);
// What the last read had left of its time limit when it ended, where the
// platform knows it without reading the clock (the kernel's own count of the
// wait); -1 where it does not, or for a read without a limit. A read that
// took what was already there had all of it left.
std::int64_t read_time_left_ns(Handle h);

// A re-entrant lock in storage large enough for a CRITICAL_SECTION or a
// pthread_mutex_t; each implementation checks the size it needs.
struct alignas(8) Lock {
  unsigned char storage[64];
};
void lock_init(Lock& l);
void lock_enter(Lock& l);
void lock_leave(Lock& l);
void lock_delete(Lock& l);

// A monotonic counter and its constant counts per second.
std::int64_t counter_frequency();
std::int64_t counter_value();

}  // namespace plat
