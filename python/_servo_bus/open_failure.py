"""Why a serial port did not open, in words a user can act on, and the
exception a failed open raises.

The texts are the bus tool's and the C examples' own (ports/open_failure.c),
so that a user meets one wording whichever host they use.
"""

from __future__ import annotations

import errno as _errno
import os
import platform
import re
import stat
from typing import List, Optional, Tuple

from .status import ServoError
from .terminal_device import is_other_character_device, rate_applied

PERMISSION_DENIED = "permission_denied"
BUSY = "busy"
NO_SUCH_DEVICE = "no_such_device"
NOT_A_SERIAL_DEVICE = "not_a_serial_device"
RATE_REFUSED = "rate_refused"
OTHER = "other"

_LINUX_KINDS = {
    _errno.EACCES: PERMISSION_DENIED, _errno.EPERM: PERMISSION_DENIED,
    _errno.EBUSY: BUSY, _errno.EWOULDBLOCK: BUSY,
    _errno.ENOENT: NO_SUCH_DEVICE, _errno.ENXIO: NO_SUCH_DEVICE, _errno.ENODEV: NO_SUCH_DEVICE,
    _errno.ENOTTY: NOT_A_SERIAL_DEVICE,
    _errno.EINVAL: RATE_REFUSED,
}

# Win32 error codes. A COM port that another program has open is refused as
# access denied.
_WINDOWS_KINDS = {
    5: BUSY, 32: BUSY,                     # ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION
    2: NO_SUCH_DEVICE, 3: NO_SUCH_DEVICE,  # ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
    55: NO_SUCH_DEVICE, 123: NO_SUCH_DEVICE, 20: NO_SUCH_DEVICE,  # DEV_NOT_EXIST, INVALID_NAME, BAD_UNIT
    1: NOT_A_SERIAL_DEVICE, 50: NOT_A_SERIAL_DEVICE,  # ERROR_INVALID_FUNCTION, ERROR_NOT_SUPPORTED
    87: RATE_REFUSED,                      # ERROR_INVALID_PARAMETER
}


def _windows(system: Optional[str]) -> bool:
    return (platform.system() if system is None else system) == "Windows"


def kind(error: int, *, system: Optional[str] = None, device: Optional[str] = None) -> str:
    """A stable key for the kind of failure: "permission_denied", "busy",
    "no_such_device", "not_a_serial_device", "rate_refused" or "other". The
    ``device`` tells a character device that is no terminal, whatever its
    driver answered, from a terminal whose driver refused the rate."""
    windows = _windows(system)
    what = (_WINDOWS_KINDS if windows else _LINUX_KINDS).get(error, OTHER)
    if (not windows and device and (what == RATE_REFUSED or (what == OTHER and error))
            and is_other_character_device(device)):
        return NOT_A_SERIAL_DEVICE
    return what


def _system_text(error: int, windows: bool) -> str:
    if windows:
        try:
            import ctypes
            words = ctypes.FormatError(error)  # type: ignore[attr-defined]
        except (AttributeError, OSError, ValueError):
            words = "error %d" % error
    else:
        words = os.strerror(error)
    words = words.rstrip("\r\n .")
    if len(words) > 0 and words[0].isupper() and not (len(words) > 1 and words[1].isupper()):
        words = words[0].lower() + words[1:]
    return words


def holders(device: str) -> Tuple[List[Tuple[int, str]], bool]:
    """The processes that hold ``device`` open, from /proc: (pid, command)
    pairs, at most four, and whether there were more. Any name of the device
    finds them: a /dev/serial/by-id link and the kernel name alike. Processes
    whose descriptors this user may not read are not seen."""
    canonical = os.path.realpath(device)
    try:
        st = os.stat(canonical)
        rdev = st.st_rdev if (st.st_mode & 0o170000) == 0o020000 else None
    except OSError:
        rdev = None
    found: List[Tuple[int, str]] = []
    try:
        pids = [name for name in os.listdir("/proc") if name.isdigit()]
    except OSError:
        return found, False
    for pid in pids:
        if not _holds(pid, canonical, rdev):
            continue
        if len(found) == 4:
            return found, True
        try:
            with open("/proc/%s/comm" % pid, encoding="utf-8", errors="replace") as comm:
                command = comm.readline().rstrip("\n")
        except OSError:
            command = "?"
        found.append((int(pid), command))
    return found, False


def _holds(pid: str, canonical: str, rdev: Optional[int]) -> bool:
    folder = "/proc/%s/fd" % pid
    try:
        fds = os.listdir(folder)
    except OSError:
        return False
    for fd in fds:
        link = os.path.join(folder, fd)
        try:
            target = os.readlink(link)
        except OSError:
            continue
        if target == canonical:
            return True
        if rdev is not None and target.startswith("/dev/"):
            try:
                st = os.stat(link)
            except OSError:
                continue
            if (st.st_mode & 0o170000) == 0o020000 and st.st_rdev == rdev:
                return True
    return False


def _permission_hint(device: str) -> str:
    import grp
    import pwd
    try:
        st = os.stat(device)
    except OSError:
        return (". Serial devices usually belong to the group dialout: run "
                "`sudo usermod -aG dialout $USER`, then log out and in again")
    try:
        group = grp.getgrgid(st.st_gid).gr_name
    except KeyError:
        group = str(st.st_gid)
    try:
        owner = pwd.getpwuid(st.st_uid).pw_name
    except KeyError:
        owner = str(st.st_uid)
    mode = st.st_mode & 0o7777
    # Joining a group helps only where the group may read and write the
    # device, and never where that group is root's.
    if mode & 0o060 != 0o060:
        return (": its mode %04o lets only its owner %s use it, so joining its group %s would not "
                "help; ask whoever runs this machine for a udev rule that gives it to a group "
                "such as dialout with mode 0660" % (mode, owner, group))
    if st.st_gid == 0:
        return (": it belongs to the group root, which no user should be put in; ask whoever "
                "runs this machine for a udev rule that gives it to a group such as dialout")
    if st.st_gid != os.getegid() and st.st_gid not in os.getgroups():
        return (": it belongs to the group %s, and you are not in the %s group. Run "
                "`sudo usermod -aG %s $USER`, then log out and in again" % (group, group, group))
    return " (owner %s, group %s, mode %04o)" % (owner, group, mode)


def _busy_hint(device: str) -> str:
    found, more = holders(device)
    if not found:
        return ("; which one could not be seen from /proc (try `sudo fuser -v %s`)" % device)
    me = os.getpid()
    parts = ["%s (pid %d%s)" % (command, pid, ", this program" if pid == me else "")
             for pid, command in found]
    return ": " + ", ".join(parts) + (" and others" if more else "")


def _exists_under_dev(device: str) -> bool:
    """Whether "ttyUSB0", opened in the current folder, names a device under
    /dev: what the user most likely meant."""
    if device.startswith("/"):
        return False
    try:
        return stat.S_ISCHR(os.stat("/dev/" + device).st_mode)
    except (OSError, ValueError):
        return False


def _com_number(device: str) -> int:
    match = re.fullmatch(r"(?i)COM([0-9]{1,6})", device)
    return int(match.group(1)) if match else 0


def describe(device: str, baudrate: int, error: int, *, system: Optional[str] = None) -> str:
    """A sentence for people: why ``device`` did not open at ``baudrate``
    after the OS error ``error`` (errno on Linux, the Win32 error on
    Windows), with the hint to act on."""
    windows = _windows(system)
    if not device:
        # Refused before the OS sees it (EINVAL): no refused rate.
        return "cannot open a port: no device name was given."
    name = device
    text = "cannot open %s: " % name
    what = kind(error, system=system, device=name)
    if what == PERMISSION_DENIED:
        text += "permission denied" + ("" if windows else _permission_hint(name))
    elif what == BUSY:
        if windows:
            text += ("in use: another program has it open; close that program, or its "
                     "connection, first")
        else:
            text += "in use: another program holds it" + _busy_hint(name)
    elif what == NO_SUCH_DEVICE:
        text += "no such device"
        number = _com_number(name) if windows else 0
        if number >= 10:
            text += (". Windows knows COM10 and above only with the \\\\.\\ prefix: write "
                     "\\\\.\\COM%d (\"\\\\\\\\.\\\\COM%d\" in C)" % (number, number))
        elif windows:
            text += ". `rs-bus ports` or `b3m-bus ports` lists the COM ports this machine has"
        elif _exists_under_dev(name):
            text += (". Did you mean /dev/%s? A name without its folder is looked for in the "
                     "current folder" % name)
        else:
            text += (". Is the adapter plugged in? `rs-bus ports` or `b3m-bus ports` lists the "
                     "serial ports this machine has")
    elif what == NOT_A_SERIAL_DEVICE:
        text += "not a serial device: it takes no serial line settings"
    elif what == RATE_REFUSED:
        # A driver that keeps another rate without an error: the library
        # refuses the open, and what the driver applies says why.
        applied = 0 if windows else rate_applied(name, baudrate)
        if applied > 0 and applied != baudrate:
            text += ("the driver of %s set %d baud when asked for %d: that device cannot run "
                     "at %d" % (name, applied, baudrate, baudrate))
        else:
            text += "the driver refused the rate of %d baud; try another rate" % baudrate
    else:
        text += "the system gave no reason" if error == 0 else _system_text(error, windows)
    return text + "."


class PortOpenError(ServoError, OSError):
    """A port did not open. An ``OSError``: ``errno`` (Linux) or
    ``winerror`` (Windows) is the OS error of the step that failed, ``filename``
    the device, ``strerror`` the sentence that says why, with its hint.
    ``kind`` is a stable key for it ("permission_denied", "busy",
    "no_such_device", "not_a_serial_device", "rate_refused", "other"). Also a
    ``ServoError`` with status 0, as a failed open was before."""

    def __init__(self, operation: str, device: str, baudrate: int, error: int, *,
                 system: Optional[str] = None) -> None:
        windows = _windows(system)
        reason = describe(device, baudrate, error, system=system)
        lead = "cannot open %s: " % device
        message = "%s could not open %r at %d baud: %s" % (
            operation, device, baudrate, reason[len(lead):] if reason.startswith(lead) else reason)
        ServoError.__init__(self, operation, 0, message)
        self.args = (message,)
        self.errno = None if windows else error
        self.winerror = error if windows else None
        self.strerror = reason
        self.filename = device
        self.kind = kind(error, system=system, device=device)
        self.baudrate = baudrate
        self._message = message

    def __str__(self) -> str:
        return self._message
