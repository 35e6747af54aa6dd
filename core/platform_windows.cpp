// The platform services on Windows: the kernel's serial, locking and counter
// calls, synchronous and without event waits or overlapped I/O.
#include <windows.h>

#include <cstring>

#include "platform.h"

namespace plat {

namespace {

HANDLE as_win(Handle h) {
  return reinterpret_cast<HANDLE>(h);
}

// The critical section lives inside the Lock's own storage, so nothing is allocated. An
// initialised Lock must stay at its address, since Windows does not allow a critical section to be
// moved or copied.
CRITICAL_SECTION* as_cs(Lock& l) {
  return reinterpret_cast<CRITICAL_SECTION*>(l.storage);
}
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(Lock::storage));
static_assert(alignof(CRITICAL_SECTION) <= alignof(Lock));

}  // namespace

std::uint32_t last_error() {
  return GetLastError();
}
void set_last_error(std::uint32_t error) {
  SetLastError(error);
}

// Gives a failure the core finds by itself, with no OS call behind it, a Win32 code to report.
std::uint32_t error_code(CoreFailure failure) {
  switch (failure) {
    case CoreFailure::kInvalidArgument:
      return ERROR_INVALID_PARAMETER;
    case CoreFailure::kNoMemory:
      return ERROR_NOT_ENOUGH_MEMORY;
    case CoreFailure::kTooManyPorts:
      return ERROR_TOO_MANY_OPEN_FILES;
  }
  return ERROR_INVALID_PARAMETER;
}

// The given name, compared whole and stored cut to 30 characters.
TableName table_name(const char* given, char*, std::size_t) {
  // The key is the caller's own pointer, so it lasts only as long as the given string; the buffer
  // parameters go unused here.
  return {given, 30};
}

bool open_device(const char* name, Handle* out) {
  // Share mode 0 makes the open exclusive: a second open fails while the first handle lives, which
  // is why open_port closes a live port of the same name first. Without FILE_FLAG_OVERLAPPED,
  // reads and writes block until done or timed out.
  HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // On failure *out stays untouched and the OS error stands for the caller to fetch.
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return false;
  *out = reinterpret_cast<Handle>(h);
  return true;
}

bool close_device(Handle h) {
  return CloseHandle(as_win(h)) != 0;
}

// Not reached: Windows ends a process's other threads before the library's
// detach, which then closes every port. Emptying the buffers is all that is
// safe without closing the handle.
// Windows has no fork(): a handle is only ever this process's own.
bool opened_by_this_process(Handle) {
  return true;
}
void mark_inherited(Handle) {}

void release_at_exit(Handle h) {
  // The abort bits end pending reads and writes and the clear bits drop both buffers; the handle
  // stays open.
  PurgeComm(as_win(h), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
}

// A read's total limit is multiplier * requested bytes + constant. With read_within(50) the
// multiplier and interval are 0, so a read of any size ends after 50 ms at the latest; all zeros
// mean no limit.
bool set_timeouts(Handle h, const Timeouts& t) {
  COMMTIMEOUTS ct{};
  ct.ReadIntervalTimeout = t.read_interval;
  ct.ReadTotalTimeoutMultiplier = t.read_total_multiplier;
  ct.ReadTotalTimeoutConstant = t.read_total_constant;
  ct.WriteTotalTimeoutMultiplier = t.write_total_multiplier;
  ct.WriteTotalTimeoutConstant = t.write_total_constant;
  return SetCommTimeouts(as_win(h), &ct) != 0;
}

bool set_event_mask(Handle h, std::uint32_t mask) {
  return SetCommMask(as_win(h), mask) != 0;
}

// *out is written only when the query succeeds.
bool get_line_settings(Handle h, LineSettings* out) {
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  if (GetCommState(as_win(h), &dcb) == 0) return false;
  LineSettings s;
  s.baud_rate = dcb.BaudRate;
  s.byte_size = dcb.ByteSize;
  s.parity = dcb.Parity;
  s.stop_bits = dcb.StopBits;
  s.binary = dcb.fBinary != 0;
  s.parity_check = dcb.fParity != 0;
  s.out_cts_flow = dcb.fOutxCtsFlow != 0;
  s.out_dsr_flow = dcb.fOutxDsrFlow != 0;
  s.dtr_control = static_cast<std::uint8_t>(dcb.fDtrControl);
  s.dsr_sensitivity = dcb.fDsrSensitivity != 0;
  s.tx_continue_on_xoff = dcb.fTXContinueOnXoff != 0;
  s.out_x = dcb.fOutX != 0;
  s.in_x = dcb.fInX != 0;
  s.error_char_replace = dcb.fErrorChar != 0;
  s.null_strip = dcb.fNull != 0;
  s.rts_control = static_cast<std::uint8_t>(dcb.fRtsControl);
  s.abort_on_error = dcb.fAbortOnError != 0;
  s.xon_lim = dcb.XonLim;
  s.xoff_lim = dcb.XoffLim;
  s.xon_char = dcb.XonChar;
  s.xoff_char = dcb.XoffChar;
  s.error_char = dcb.ErrorChar;
  s.eof_char = dcb.EofChar;
  s.evt_char = dcb.EvtChar;
  *out = s;
  return true;
}

// Starts from a zeroed DCB, so fields LineSettings does not name are sent as 0. To keep the
// device's own values there, use read_device_settings with apply_with_rate.
bool set_line_settings(Handle h, const LineSettings& s) {
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  dcb.BaudRate = s.baud_rate;
  dcb.ByteSize = s.byte_size;
  dcb.Parity = s.parity;
  dcb.StopBits = s.stop_bits;
  dcb.fBinary = s.binary;
  dcb.fParity = s.parity_check;
  dcb.fOutxCtsFlow = s.out_cts_flow;
  dcb.fOutxDsrFlow = s.out_dsr_flow;
  dcb.fDtrControl = s.dtr_control;
  dcb.fDsrSensitivity = s.dsr_sensitivity;
  dcb.fTXContinueOnXoff = s.tx_continue_on_xoff;
  dcb.fOutX = s.out_x;
  dcb.fInX = s.in_x;
  dcb.fErrorChar = s.error_char_replace;
  dcb.fNull = s.null_strip;
  dcb.fRtsControl = s.rts_control;
  dcb.fAbortOnError = s.abort_on_error;
  dcb.XonLim = s.xon_lim;
  dcb.XoffLim = s.xoff_lim;
  dcb.XonChar = s.xon_char;
  dcb.XoffChar = s.xoff_char;
  dcb.ErrorChar = s.error_char;
  dcb.EofChar = s.eof_char;
  dcb.EvtChar = s.evt_char;
  return SetCommState(as_win(h), &dcb) != 0;
}

static_assert(sizeof(DCB) <= sizeof(DeviceSettings::storage));

bool read_device_settings(Handle h, DeviceSettings* out) {
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  if (GetCommState(as_win(h), &dcb) == 0) return false;
  // The DCB is kept as raw bytes, reserved fields included, so that apply_with_rate can hand all
  // of it back.
  std::memcpy(out->storage, &dcb, sizeof dcb);
  return true;
}

// `settings` must come from a successful read_device_settings: even DCBlength is taken from the
// stored bytes.
bool apply_with_rate(Handle h, const DeviceSettings& settings, std::uint32_t baud_rate) {
  DCB dcb;
  std::memcpy(&dcb, settings.storage, sizeof dcb);
  dcb.BaudRate = baud_rate;
  return SetCommState(as_win(h), &dcb) != 0;
}

// The masks are already PurgeComm bits and pass through untranslated: 0x0004 | 0x0008 = 0x000C
// empties both buffers.
bool purge(Handle h, std::uint32_t mask) {
  return PurgeComm(as_win(h), mask) != 0;
}

// Clears the device's error state so I/O can go on; the error flags and queue counts it returns
// are dropped.
bool clear_error(Handle h) {
  DWORD errors = 0;
  COMSTAT stat{};
  return ClearCommError(as_win(h), &errors, &stat) != 0;
}

bool write(Handle h, const std::uint8_t* data, std::uint32_t size, std::uint32_t* written) {
  DWORD n = 0;
  const bool ok = WriteFile(as_win(h), data, size, &n, nullptr) != 0;
  *written = n;
  return ok;
}

// ReadFile does not say how much of its timeout it used.
std::int64_t read_time_left_ns(Handle) {
  return -1;
}

// A timeout is not a failure: ReadFile then succeeds with fewer bytes than asked, possibly 0, so
// callers must check *got as well as the result.
bool read(Handle h, std::uint8_t* data, std::uint32_t size, std::uint32_t* got) {
  DWORD n = 0;
  const bool ok = ReadFile(as_win(h), data, size, &n, nullptr) != 0;
  *got = n;
  return ok;
}

void lock_init(Lock& l) {
  InitializeCriticalSection(as_cs(l));
}
// The owning thread may enter again, once per matching leave. open_port relies on this when it
// calls close_port with the registry lock already held.
void lock_enter(Lock& l) {
  EnterCriticalSection(as_cs(l));
}
void lock_leave(Lock& l) {
  LeaveCriticalSection(as_cs(l));
}
void lock_delete(Lock& l) {
  DeleteCriticalSection(as_cs(l));
}

std::int64_t counter_frequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return f.QuadPart;
}

// Ticks, not time: at 10,000,000 counts per second, a difference of 25,000 is 2.5 ms.
std::int64_t counter_value() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}

}  // namespace plat
