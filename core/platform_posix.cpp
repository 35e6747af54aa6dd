// The platform services on Linux: a tty held exclusively, raw 8N1 through
// termios2 (so any baud rate can be set), reads that wait in ppoll() against a
// monotonic deadline, recursive pthread mutexes and the monotonic clock.
//
// Win32 semantics are kept where the core relies on them: a read ends at its
// count or at its total timeout with the count it got, and all-zero timeouts
// mean no limit.
#include <asm/termbits.h>  // termios2; <termios.h> must not be included with it
#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "written_bytes.h"

namespace plat {

namespace {

// What a Handle points to: the descriptor, the timeouts the next read obeys and
// the bytes read from the device ahead of the reads that ask for them.
// Allocated by open_device, freed by close_device.
//
// A receive asks for a reply in two parts, but the reply usually comes in one
// piece: reading everything the driver holds when ppoll() wakes hands the
// second part over without another wait or system call. The bytes read ahead
// stand for the driver's input buffer, so purging the input empties them too.
struct Port {
  int fd;
  // Set in a child made by fork() for every port it inherited (the fork
  // handlers mark them; a process ID would not do, since a later process may
  // be given the opener's). The descriptor shares the opener's lock and
  // modes; only the opener may give them back.
  bool inherited;
  // Open turned the driver's low-latency mode on; close turns it off again,
  // leaving the device as it was found.
  bool clear_low_latency;
  // A pseudo-terminal has no line: its far end has a byte once it reads it.
  bool pseudo_terminal;
  // Bytes a device may still hold once its driver reports nothing queued:
  // the UART's or the adapter's own transmit buffer. None on a pseudo-terminal.
  std::uint32_t fifo_bytes;
  // One byte's time on the line at the rate the driver applied: ten bits.
  std::int64_t byte_ns;
  // Bytes written since the far end last proved it had all of them (a reply
  // came): only these can an output flush still drop. Written by one sender
  // at a time but read at exit by a thread that holds no lock.
  std::uint32_t unproven_bytes;
  // The last write's own line time. A reply that comes after the receive has
  // waited that long proves the far end holds the whole write (on a
  // pseudo-terminal any reply does): a servo answers only once it has it.
  std::int64_t last_write_line_ns;
  // The termios as last applied, so that a change of VMIN is one request.
  termios2 applied;
  // Whether replies arrive byte by byte (a UART without FIFO, a byte-paced
  // virtual bus): then a read lets the kernel wait for a whole part (VMIN)
  // instead of waking for every byte. Learnt from the line itself.
  bool trickles;
  Timeouts timeouts;
  // What the last read had left of its time limit when it ended, from the
  // kernel's own account of the wait; -1 for no limit.
  std::int64_t left_ns;
  std::uint32_t ahead_begin;
  std::uint32_t ahead_end;
  std::uint8_t ahead[512];
};

// Handles are Port addresses here; kInvalidHandle is never one.
Port* as_port(Handle h) {
  return reinterpret_cast<Port*>(h);  // NOLINT(performance-no-int-to-ptr)
}

std::int64_t now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

timespec to_timespec(std::int64_t ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000);
  ts.tv_nsec = static_cast<long>(ns % 1000000000);
  return ts;
}

int ioctl_retry(int fd, unsigned long request, void* arg) {
  int r;
  do {
    r = ioctl(fd, request, arg);
  } while (r == -1 && errno == EINTR);
  return r;
}

// USB serial adapters hold received bytes back for a latency timer (often
// 16 ms) unless the driver is asked for low latency; a reply would wait that
// long. Devices without the setting (pseudo-terminals, most UARTs) refuse the
// request, which changes nothing. Answers whether it turned the mode on.
bool ask_for_low_latency(int fd) {
  serial_struct serial;
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY) != 0) {
    return false;
  }
  serial.flags |= ASYNC_LOW_LATENCY;
  return ioctl(fd, TIOCSSERIAL, &serial) == 0;
}

// The mode lives in the driver, beyond this open: the next program to open
// the device finds it as this one left it.
void end_low_latency(int fd) {
  serial_struct serial;
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) return;
  serial.flags &= ~static_cast<int>(ASYNC_LOW_LATENCY);
  ioctl(fd, TIOCSSERIAL, &serial);
}

// Hands over bytes read ahead, at most `size`; returns how many.
std::uint32_t take_ahead(Port& port, std::uint8_t* data, std::uint32_t size) {
  const std::uint32_t held = port.ahead_end - port.ahead_begin;
  const std::uint32_t n = held < size ? held : size;
  std::memcpy(data, port.ahead + port.ahead_begin, n);
  port.ahead_begin += n;
  return n;
}

std::int64_t byte_time_ns(std::uint32_t baud_rate) {
  return baud_rate == 0 ? 0 : 10LL * 1000000000LL / baud_rate;
}

template <typename T>
T load(T& field) {
  return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}
template <typename T>
void store(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// Sleeps to an absolute time on the monotonic clock, so a stream of signals
// cannot stretch the wait (a relative sleep re-armed after each would add the
// timer's slack every time).
void sleep_until(std::int64_t until_ns) {
  const timespec until = to_timespec(until_ns);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

// Waits until the bytes this port wrote can no longer be lost to an output
// flush (written_bytes.h). Bounded by what is known at the start, so a
// device that has stopped taking bytes cannot hold it; a device that has
// gone returns at once, since nothing it holds can be sent.
void let_written_bytes_leave(Port& port) {
  const std::uint32_t unproven = load(port.unproven_bytes);
  if (unproven == 0) return;
  pollfd p{port.fd, 0, 0};
  if (poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return;
  int queued = 0;
  if (ioctl(port.fd, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
  const core::LineNow line{now_ns(), static_cast<std::uint32_t>(queued), port.fifo_bytes,
                           port.byte_ns};
  const std::int64_t until = core::written_bytes_gone_by(unproven, line);
  if (until > line.now_ns) sleep_until(until);
}

// After an output flush nothing written before it is on its way any more.
void forget_written_bytes(Port& port) {
  store(port.unproven_bytes, std::uint32_t{0});
}

// The device's own transmit buffer, beyond what its driver counts as queued.
std::uint32_t device_fifo_bytes(int fd, bool pseudo_terminal) {
  if (pseudo_terminal) return 0;
  serial_struct serial;
  if (ioctl(fd, TIOCGSERIAL, &serial) == 0 && serial.xmit_fifo_size > 0) {
    return static_cast<std::uint32_t>(serial.xmit_fifo_size);
  }
  return core::kAdapterFifoBytes;
}

// Unix98 pseudo-terminal slaves: majors 136 to 143.
bool is_pseudo_terminal(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
         major(st.st_rdev) <= 143;
}

// A driver may take a rate it cannot run without an error and apply another
// (a 16550 on the 8250 driver keeps its old rate when asked for more than its
// clock allows). What it applied is what it reads back. Rates within 3 % pass:
// beyond that the two ends of a line drift apart by over a third of a bit
// across a ten-bit byte, about what a receiver sampling mid-bit can bear
// together with the far end's own error; USB adapters' divisor rounding stays
// well inside it.
bool rate_applied(std::uint32_t asked, std::uint32_t applied) {
  const std::uint64_t diff = asked > applied ? asked - applied : applied - asked;
  return diff * 100 <= static_cast<std::uint64_t>(asked) * 3;
}

// Sets the termios and checks the rate the driver applied; on a rate it did
// not apply, puts `previous` back and fails with EINVAL, the error of a rate
// the driver refused.
bool set_checked(Port& port, termios2 wanted, termios2 previous) {
  if (ioctl_retry(port.fd, TCSETS2, &wanted) != 0) return false;
  termios2 now;
  if (ioctl_retry(port.fd, TCGETS2, &now) != 0) return false;
  if (!rate_applied(wanted.c_ospeed, now.c_ospeed)) {
    ioctl_retry(port.fd, TCSETS2, &previous);
    errno = EINVAL;
    return false;
  }
  port.byte_ns = byte_time_ns(now.c_ospeed);
  port.applied = now;
  return true;
}

// A part whose missing bytes take at least this long on the line is waited
// for whole in the kernel, when the line trickles: each byte's wake-up costs
// more than the one request that sets VMIN. Below it (a megabaud line, whose
// bytes come closer together than a wake-up takes) polling costs less.
constexpr std::int64_t kWholePartNs = 200 * 1000;

// Sets VMIN, which n_tty's poll and read both obey: poll reports input only
// once that many bytes are in. Fails harmlessly: polling stays correct.
void set_minimum(Port& port, std::uint32_t bytes) {
  const cc_t minimum = static_cast<cc_t>(bytes > 255 ? 255 : bytes);
  if (port.applied.c_cc[VMIN] == minimum) return;
  termios2 t = port.applied;
  t.c_cc[VMIN] = minimum;
  if (ioctl_retry(port.fd, TCSETS2, &t) == 0) port.applied = t;
}

// Reads what the driver holds now, when VMIN may exceed it: a read never asks
// for more than is there, so it cannot block.
ssize_t read_what_is_there(Port& port) {
  int there = 0;
  if (ioctl(port.fd, FIONREAD, &there) != 0 || there <= 0) return 0;
  const std::size_t n = static_cast<std::size_t>(there) < sizeof port.ahead
                            ? static_cast<std::size_t>(there)
                            : sizeof port.ahead;
  return ::read(port.fd, port.ahead, n);
}

pthread_mutex_t* as_mutex(Lock& l) {
  return reinterpret_cast<pthread_mutex_t*>(l.storage);
}
static_assert(sizeof(pthread_mutex_t) <= sizeof(Lock::storage));
static_assert(alignof(pthread_mutex_t) <= alignof(Lock));

}  // namespace

std::uint32_t last_error() {
  return static_cast<std::uint32_t>(errno);
}
void set_last_error(std::uint32_t error) {
  errno = static_cast<int>(error);
}

std::uint32_t error_code(CoreFailure failure) {
  switch (failure) {
    case CoreFailure::kInvalidArgument:
      return EINVAL;
    case CoreFailure::kNoMemory:
      return ENOMEM;
    case CoreFailure::kTooManyPorts:
      return EMFILE;
  }
  return EINVAL;
}

// A by-id name, a by-path name and the kernel's name of one adapter all lead
// to one canonical path, so they are one port. A name that cannot be resolved
// (no such device) is kept as given; its open fails anyway.
TableName table_name(const char* given, char* buffer, std::size_t size) {
  if (size >= PATH_MAX && realpath(given, buffer) != nullptr) return {buffer, size - 1};
  return {given, size - 1};
}

bool open_device(const char* name, Handle* out) {
  // Non-blocking only for the open itself, so a line without carrier cannot
  // hold it; reads and writes block and wait in ppoll().
  const int fd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // Whatever fails below, its errno is what the caller reads, not close()'s.
  const auto give_up = [fd](int error) {
    close(fd);
    errno = error;
    return false;
  };
  // Exclusive like a Windows COM port: TIOCEXCL refuses other openers, and
  // the advisory lock covers root, whom TIOCEXCL does not stop. A device that
  // is not a terminal fails TIOCEXCL with ENOTTY.
  if (ioctl(fd, TIOCEXCL) != 0) return give_up(errno);
  // Another program holds it: the lock's "would block" means busy here.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return give_up(errno == EWOULDBLOCK ? EBUSY : errno);
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return give_up(errno);
  auto* port = static_cast<Port*>(std::calloc(1, sizeof(Port)));
  if (port == nullptr) return give_up(ENOMEM);
  port->clear_low_latency = ask_for_low_latency(fd);
  port->fd = fd;
  port->pseudo_terminal = is_pseudo_terminal(fd);
  port->fifo_bytes = device_fifo_bytes(fd, port->pseudo_terminal);
  *out = reinterpret_cast<Handle>(port);
  return true;
}

bool close_device(Handle h) {
  Port* port = as_port(h);
  if (opened_by_this_process(h)) {
    // The exclusive flag lives on the tty, not on this descriptor: clear it
    // so that a later open succeeds even while someone else holds the device.
    ioctl(port->fd, TIOCNXCL);
    if (port->clear_low_latency) end_low_latency(port->fd);
  }
  // The lock is the open file's: a child's close leaves the parent's.
  const bool ok = close(port->fd) == 0;
  std::free(port);
  return ok;
}

bool opened_by_this_process(Handle h) {
  return !as_port(h)->inherited;
}

void mark_inherited(Handle h) {
  as_port(h)->inherited = true;
}

void release_at_exit(Handle h) {
  Port* port = as_port(h);
  if (!opened_by_this_process(h)) return;
  // Only the kernel's state changes: the descriptor stays open, so its number
  // cannot be handed to another file while a thread may still read it, and
  // the Port (its read-ahead among it) stays as the thread left it.
  let_written_bytes_leave(*port);
  ioctl(port->fd, TCFLSH, TCIOFLUSH);
  forget_written_bytes(*port);
  ioctl(port->fd, TIOCNXCL);
  if (port->clear_low_latency) end_low_latency(port->fd);
  flock(port->fd, LOCK_UN);
}

bool set_timeouts(Handle h, const Timeouts& t) {
  as_port(h)->timeouts = t;
  return true;
}

// There is no event monitoring to switch off.
bool set_event_mask(Handle, std::uint32_t) {
  return true;
}

bool get_line_settings(Handle h, LineSettings* out) {
  if (h == kInvalidHandle) return false;
  const int fd = as_port(h)->fd;
  // A device whose other end has gone (a closed pseudo-terminal master, an
  // unplugged adapter) reports a hang-up; it no longer counts as a port.
  pollfd p{fd, 0, 0};
  if (poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return false;
  termios2 t;
  if (ioctl_retry(fd, TCGETS2, &t) != 0) return false;

  LineSettings s;
  s.baud_rate = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5:
      s.byte_size = 5;
      break;
    case CS6:
      s.byte_size = 6;
      break;
    case CS7:
      s.byte_size = 7;
      break;
    default:
      s.byte_size = 8;
      break;
  }
  s.parity = (t.c_cflag & PARENB) == 0 ? 0 : ((t.c_cflag & PARODD) != 0 ? 1 : 2);
  s.stop_bits = (t.c_cflag & CSTOPB) != 0 ? 2 : 0;
  s.binary = true;
  s.parity_check = (t.c_iflag & INPCK) != 0;
  s.out_cts_flow = (t.c_cflag & CRTSCTS) != 0;
  s.rts_control = s.out_cts_flow ? 2 : 0;
  s.tx_continue_on_xoff = (t.c_iflag & IXANY) == 0;
  s.out_x = (t.c_iflag & IXON) != 0;
  s.in_x = (t.c_iflag & IXOFF) != 0;
  s.xon_char = static_cast<char>(t.c_cc[VSTART]);
  s.xoff_char = static_cast<char>(t.c_cc[VSTOP]);
  s.eof_char = static_cast<char>(t.c_cc[VEOF]);
  *out = s;
  return true;
}

bool set_line_settings(Handle h, const LineSettings& s) {
  // termios reads a rate of 0 as "hang up"; a negative rate from the host
  // arrives here as a huge one. Neither is a line speed.
  if (s.baud_rate == 0 || s.baud_rate > 0x7FFFFFFFu) {
    errno = EINVAL;  // what the driver answers for a rate it refuses
    return false;
  }
  Port& port = *as_port(h);
  const int fd = port.fd;
  termios2 t;
  if (ioctl_retry(fd, TCGETS2, &t) != 0) return false;
  const termios2 previous = t;

  // Raw: no character translation, echo, signals or canonical lines.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
  t.c_cflag |= CLOCAL | CREAD | BOTHER | (BOTHER << IBSHIFT);

  switch (s.byte_size) {
    case 5:
      t.c_cflag |= CS5;
      break;
    case 6:
      t.c_cflag |= CS6;
      break;
    case 7:
      t.c_cflag |= CS7;
      break;
    default:
      t.c_cflag |= CS8;
      break;
  }
  if (s.parity != 0) {
    t.c_cflag |= PARENB;
    if (s.parity == 1) t.c_cflag |= PARODD;
    if (s.parity_check) t.c_iflag |= INPCK;
  }
  if (s.stop_bits != 0) t.c_cflag |= CSTOPB;
  if (s.out_cts_flow || s.rts_control == 2) t.c_cflag |= CRTSCTS;
  if (s.out_x) t.c_iflag |= IXON;
  if (s.in_x) t.c_iflag |= IXOFF;
  if (!s.tx_continue_on_xoff && s.out_x) t.c_iflag |= IXANY;
  t.c_cc[VSTART] = static_cast<cc_t>(s.xon_char);
  t.c_cc[VSTOP] = static_cast<cc_t>(s.xoff_char);
  // Reads return what is there at once; ppoll() does the waiting.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_ispeed = s.baud_rate;
  t.c_ospeed = s.baud_rate;
  if (!set_checked(port, t, previous)) return false;

  // DTR and RTS held inactive, as a disabled control line is on Windows.
  // Devices without modem lines (pseudo-terminals) refuse this; that is fine.
  int lines = 0;
  if (s.dtr_control == 0) lines |= TIOCM_DTR;
  if (s.rts_control == 0) lines |= TIOCM_RTS;
  if (lines != 0) ioctl(fd, TIOCMBIC, &lines);
  return true;
}

static_assert(sizeof(termios2) <= sizeof(DeviceSettings::storage));

bool read_device_settings(Handle h, DeviceSettings* out) {
  termios2 t;
  if (ioctl_retry(as_port(h)->fd, TCGETS2, &t) != 0) return false;
  std::memcpy(out->storage, &t, sizeof t);
  return true;
}

bool apply_with_rate(Handle h, const DeviceSettings& settings, std::uint32_t baud_rate) {
  if (baud_rate == 0 || baud_rate > 0x7FFFFFFFu) {
    errno = EINVAL;  // as set_line_settings: no line speed
    return false;
  }
  termios2 t;
  std::memcpy(&t, settings.storage, sizeof t);
  // Any rate, for both directions; every other bit as it was read.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | CIBAUD);
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = baud_rate;
  t.c_ospeed = baud_rate;
  termios2 previous;
  std::memcpy(&previous, settings.storage, sizeof previous);
  return set_checked(*as_port(h), t, previous);
}

bool purge(Handle h, std::uint32_t mask) {
  // The abort bits have nothing to cut short: no I/O here is asynchronous.
  const bool rx = (mask & 0x0008) != 0;
  const bool tx = (mask & 0x0004) != 0;
  if (!rx && !tx) return true;
  Port* port = as_port(h);
  // The flush is made even when the driver reports no input: bytes the
  // device has received but the tty layer has not yet handed on (a late
  // reply in transit) are not counted by FIONREAD, yet TCFLSH drops them.
  // Skipping it would let such a reply be taken for the next one.
  if (rx) port->ahead_begin = port->ahead_end = 0;
  if (tx) let_written_bytes_leave(*port);
  const long queue = rx && tx ? TCIOFLUSH : (rx ? TCIFLUSH : TCOFLUSH);
  const bool ok = ioctl(port->fd, TCFLSH, queue) == 0;
  if (tx) forget_written_bytes(*port);
  return ok;
}

// Line errors are reported per read on Linux; there is no latched condition.
bool clear_error(Handle) {
  return true;
}

bool write(Handle h, const std::uint8_t* data, std::uint32_t size, std::uint32_t* written) {
  Port* port = as_port(h);
  std::uint32_t done = 0;
  bool ok = true;
  while (done < size) {
    const ssize_t n = ::write(port->fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<std::uint32_t>(n);
  }
  if (done > 0) {
    const std::uint32_t unproven = load(port->unproven_bytes);
    store(port->unproven_bytes, unproven + done < unproven ? UINT32_MAX : unproven + done);
    port->last_write_line_ns = done * port->byte_ns;
  }
  *written = done;
  return ok;
}

bool read(Handle h, std::uint8_t* data, std::uint32_t size, std::uint32_t* got) {
  Port* port = as_port(h);
  std::uint32_t done = take_ahead(*port, data, size);
  const Timeouts& t = port->timeouts;
  const std::uint64_t total_ms =
      static_cast<std::uint64_t>(t.read_total_multiplier) * size + t.read_total_constant;
  const bool no_limit = total_ms == 0;
  const std::int64_t total_ns = static_cast<std::int64_t>(total_ms) * 1000000;
  // The kernel counts the wait down in `left` (the raw ppoll writes back the
  // time left, which the C library's wrapper hides), so the read needs no
  // clock of its own.
  timespec left = to_timespec(total_ns);
  const auto left_ns = [&left] {
    return static_cast<std::int64_t>(left.tv_sec) * 1000000000 + left.tv_nsec;
  };

  bool ok = true;
  while (done < size) {
    if (!no_limit && left_ns() <= 0) break;
    const std::uint32_t missing = size - done;
    const bool whole = port->trickles && missing * port->byte_ns >= kWholePartNs;
    set_minimum(*port, whole ? missing : 0);
    pollfd p{port->fd, POLLIN, 0};
    const long r = syscall(SYS_ppoll, &p, 1, no_limit ? nullptr : &left, nullptr, 8);
    if (r < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    ssize_t n = 0;
    if (r == 0) {
      // The limit: with VMIN above what came, take what there is.
      left = timespec{};
      n = port->applied.c_cc[VMIN] > 0 ? read_what_is_there(*port) : 0;
      if (n <= 0) continue;
    } else {
      if ((p.revents & POLLIN) == 0) {
        ok = false;  // hung up or failed with nothing left to read
        break;
      }
      // Everything there is, not just what this read asked for (see Port);
      // VMIN's bytes are in, so the read does not block.
      n = ::read(port->fd, port->ahead, sizeof port->ahead);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // Readable yet nothing to read is the end of the line: a hung-up tty.
      // Waiting on would spin, since poll() keeps reporting it at once.
      if (n <= 0) {
        ok = false;
        break;
      }
    }
    port->ahead_begin = 0;
    port->ahead_end = static_cast<std::uint32_t>(n);
    done += take_ahead(*port, data + done, missing);
    // A part that needs a second wake-up came in pieces: the next waits for
    // whole parts. Clearly more than the part at once (a byte-paced line may
    // bring one more before the read): the line hands bytes over in packets,
    // and polling wakes once anyway.
    if (done < size && !whole) port->trickles = true;
    if (static_cast<std::uint32_t>(n) > missing + 1) port->trickles = false;
    // A servo answers once it has the whole request, so a reply that could
    // not have come sooner proves the request arrived: a flush need not wait
    // for it any more.
    if (load(port->unproven_bytes) != 0 &&
        (port->pseudo_terminal || total_ns - left_ns() >= port->last_write_line_ns)) {
      forget_written_bytes(*port);
    }
  }
  port->left_ns = no_limit ? -1 : left_ns();
  *got = done;
  return ok;
}

std::int64_t read_time_left_ns(Handle h) {
  return as_port(h)->left_ns;
}

void lock_init(Lock& l) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(as_mutex(l), &attr);
  pthread_mutexattr_destroy(&attr);
}
void lock_enter(Lock& l) {
  pthread_mutex_lock(as_mutex(l));
}
void lock_leave(Lock& l) {
  pthread_mutex_unlock(as_mutex(l));
}
void lock_delete(Lock& l) {
  pthread_mutex_destroy(as_mutex(l));
}

std::int64_t counter_frequency() {
  return 1000000000;
}
std::int64_t counter_value() {
  return now_ns();
}

}  // namespace plat
