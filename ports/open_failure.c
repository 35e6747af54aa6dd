/* Why a serial port did not open: the OS error of the failed step, sorted
   into the few kinds a user can do something about, each with its hint. */
#include "open_failure.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include "port_holders.h"
#include "terminal_device.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

enum kind { PERMISSION_DENIED, BUSY, NO_SUCH_DEVICE, NOT_A_SERIAL_DEVICE, RATE_REFUSED, OTHER };

static const char* const kind_keys[] = {"permission_denied",   "busy",         "no_such_device",
                                        "not_a_serial_device", "rate_refused", "other"};

static enum kind kind_of(uint32_t os_error) {
  switch (os_error) {
#ifdef _WIN32
    /* A COM port that another program has open is refused as access denied. */
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return BUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_UNIT:
      return NO_SUCH_DEVICE;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return NOT_A_SERIAL_DEVICE;
    case ERROR_INVALID_PARAMETER:
      return RATE_REFUSED;
#else
    case EACCES:
    case EPERM:
      return PERMISSION_DENIED;
    case EBUSY:
    case EWOULDBLOCK:
      return BUSY;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return NO_SUCH_DEVICE;
    case ENOTTY:
      return NOT_A_SERIAL_DEVICE;
    case EINVAL:
      return RATE_REFUSED;
#endif
    default:
      return OTHER;
  }
}

/* The error of a terminal request that a character device's own driver
   refuses says nothing of rates: /dev/random answers EINVAL, as a driver
   that refuses a rate does. */
static enum kind kind_for(const char* device, uint32_t os_error) {
  const enum kind kind = kind_of(os_error);
#ifndef _WIN32
  if ((kind == RATE_REFUSED || (kind == OTHER && os_error != 0)) &&
      terminal_device_is_other_character_device(device)) {
    return NOT_A_SERIAL_DEVICE;
  }
#else
  (void)device;
#endif
  return kind;
}

const char* open_failure_kind(const char* device, uint32_t os_error) {
  return kind_keys[kind_for(device, os_error)];
}

uint32_t open_failure_last_error(void) {
#ifdef _WIN32
  return (uint32_t)GetLastError();
#else
  return (uint32_t)errno;
#endif
}

/* Appends to a text that is always NUL-terminated and cut at its size. */
struct text {
  char* out;
  size_t size;
  size_t used;
};

static void add(struct text* t, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n =
      t->used + 1 < t->size ? vsnprintf(t->out + t->used, t->size - t->used, format, args) : 0;
  va_end(args);
  if (n <= 0) return;
  t->used += (size_t)n;
  if (t->used >= t->size) t->used = t->size - 1;
}

/* The OS's own words for an error, without a trailing full stop or line end. */
static void add_system_text(struct text* t, uint32_t os_error) {
  char words[256] = "";
#ifdef _WIN32
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, os_error, 0,
                     words, sizeof words, NULL) == 0) {
    snprintf(words, sizeof words, "error %lu", (unsigned long)os_error);
  }
#else
  const char* from = strerror_r((int)os_error, words, sizeof words);
  if (from != words) snprintf(words, sizeof words, "%s", from);
#endif
  size_t n = strlen(words);
  while (n > 0 && (words[n - 1] == '\r' || words[n - 1] == '\n' || words[n - 1] == ' ' ||
                   words[n - 1] == '.')) {
    words[--n] = '\0';
  }
  if (n > 0 && words[0] >= 'A' && words[0] <= 'Z' && !(words[1] >= 'A' && words[1] <= 'Z')) {
    words[0] = (char)(words[0] - 'A' + 'a');
  }
  add(t, "%s", words);
}

#ifdef _WIN32

/* "COM10" and above are known to Windows only under the device namespace. */
static int com_number(const char* device) {
  if (_strnicmp(device, "COM", 3) != 0) return 0;
  int n = 0;
  const char* p = device + 3;
  if (*p == '\0') return 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9' || n > 100000) return 0;
    n = n * 10 + (*p - '0');
  }
  return n;
}

static void add_missing_hint(struct text* t, const char* device) {
  const int n = com_number(device);
  if (n >= 10) {
    add(t, ". Windows knows COM10 and above only with the \\\\.\\ prefix: write \\\\.\\COM%d", n);
    add(t, " (\"\\\\\\\\.\\\\COM%d\" in C)", n);
  } else {
    add(t, ". `rs-bus ports` or `b3m-bus ports` lists the COM ports this machine has");
  }
}

static void add_busy_hint(struct text* t, const char* device) {
  (void)device;
  add(t, ": another program has it open; close that program, or its connection, first");
}

/* Windows refuses a port that another program holds as access denied, so
   that error is sorted as busy; nothing is left to hint at here. */
static void add_permission_hint(struct text* t, const char* device) {
  (void)t, (void)device;
}

#else

static int holds_group(gid_t gid) {
  if (getegid() == gid) return 1;
  gid_t groups[256];
  const int n = getgroups(sizeof groups / sizeof groups[0], groups);
  for (int i = 0; i < n; ++i) {
    if (groups[i] == gid) return 1;
  }
  return 0;
}

static void add_permission_hint(struct text* t, const char* device) {
  struct stat st;
  if (stat(device, &st) != 0) {
    add(t,
        ". Serial devices usually belong to the group dialout: run "
        "`sudo usermod -aG dialout $USER`, then log out and in again");
    return;
  }
  char buffer[1024];
  struct group g;
  struct group* found = NULL;
  char group_name[64];
  if (getgrgid_r(st.st_gid, &g, buffer, sizeof buffer, &found) == 0 && found) {
    snprintf(group_name, sizeof group_name, "%s", g.gr_name);
  } else {
    snprintf(group_name, sizeof group_name, "%u", (unsigned)st.st_gid);
  }
  struct passwd p;
  struct passwd* owner = NULL;
  char owner_name[64];
  if (getpwuid_r(st.st_uid, &p, buffer, sizeof buffer, &owner) == 0 && owner) {
    snprintf(owner_name, sizeof owner_name, "%s", p.pw_name);
  } else {
    snprintf(owner_name, sizeof owner_name, "%u", (unsigned)st.st_uid);
  }
  const unsigned mode = (unsigned)(st.st_mode & 07777);
  // Joining a group helps only where the group may read and write the device,
  // and never where that group is root's: that advice would hand out far
  // more than a serial port.
  if ((mode & 060) != 060) {
    add(t,
        ": its mode %04o lets only its owner %s use it, so joining its group %s would not help; "
        "ask whoever runs this machine for a udev rule that gives it to a group such as dialout "
        "with mode 0660",
        mode, owner_name, group_name);
    return;
  }
  if (st.st_gid == 0) {
    add(t,
        ": it belongs to the group root, which no user should be put in; ask whoever runs this "
        "machine for a udev rule that gives it to a group such as dialout");
    return;
  }
  if (!holds_group(st.st_gid)) {
    add(t,
        ": it belongs to the group %s, and you are not in the %s group. Run "
        "`sudo usermod -aG %s $USER`, then log out and in again",
        group_name, group_name, group_name);
    return;
  }
  add(t, " (owner %s, group %s, mode %04o)", owner_name, group_name, mode);
}

static void add_busy_hint(struct text* t, const char* device) {
  struct port_holder holders[4];
  int more = 0;
  const int n = port_holders_find(device, holders, 4, &more);
  if (n == 0) {
    add(t,
        ": another program holds it; which one could not be seen from /proc (try "
        "`sudo fuser -v %s`)",
        device);
    return;
  }
  add(t, ": another program holds it:");
  for (int i = 0; i < n; ++i) {
    add(t, "%s %s (pid %ld%s)", i ? "," : "", holders[i].command, (long)holders[i].pid,
        holders[i].pid == (long)getpid() ? ", this program" : "");
  }
  if (more) add(t, " and others");
}

/* "ttyUSB0" is opened in the current folder; the user most likely meant the
   device of that name. */
static int exists_under_dev(const char* device) {
  if (device[0] == '/' || strlen(device) > 200) return 0;
  char path[256];
  snprintf(path, sizeof path, "/dev/%s", device);
  struct stat st;
  return stat(path, &st) == 0 && S_ISCHR(st.st_mode);
}

static void add_missing_hint(struct text* t, const char* device) {
  if (exists_under_dev(device)) {
    add(t,
        ". Did you mean /dev/%s? A name without its folder is looked for in the current "
        "folder",
        device);
    return;
  }
  add(t,
      ". Is the adapter plugged in? `rs-bus ports` or `b3m-bus ports` lists the serial ports "
      "this machine has");
}

#endif

const char* open_failure_describe(const char* device, int32_t baud, uint32_t os_error, char* out,
                                  size_t size) {
  if (out == NULL || size == 0) return out;
  out[0] = '\0';
  struct text t = {out, size, 0};
  /* The libraries refuse a null name before the OS sees it (EINVAL): that
     is no refused rate, whatever the error says. */
  if (device == NULL || *device == '\0') {
    add(&t, "cannot open a port: no device name was given.");
    return out;
  }
  const char* name = device;
  add(&t, "cannot open %s: ", name);
  switch (kind_for(name, os_error)) {
    case PERMISSION_DENIED:
      add(&t, "permission denied");
      add_permission_hint(&t, name);
      break;
    case BUSY:
      add(&t, "in use");
      add_busy_hint(&t, name);
      break;
    case NO_SUCH_DEVICE:
      add(&t, "no such device");
      add_missing_hint(&t, name);
      break;
    case NOT_A_SERIAL_DEVICE:
      add(&t, "not a serial device: it takes no serial line settings");
      break;
    case RATE_REFUSED: {
#ifndef _WIN32
      /* A driver that keeps another rate without an error: the library
         refuses the open, and what the driver applies says why. */
      const long applied = terminal_device_rate_applied(name, (long)baud);
      if (applied > 0 && applied != (long)baud) {
        add(&t, "the driver of %s set %ld baud when asked for %ld: that device cannot run at %ld",
            name, applied, (long)baud, (long)baud);
        break;
      }
#endif
      add(&t, "the driver refused the rate of %ld baud; try another rate", (long)baud);
      break;
    }
    case OTHER:
      if (os_error == 0) {
        add(&t, "the system gave no reason");
      } else {
        add_system_text(&t, os_error);
      }
      break;
  }
  add(&t, ".");
  return out;
}
