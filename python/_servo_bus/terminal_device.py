"""Whether a device is a terminal, told without opening it, as the tools
tell it (ports/terminal_device.c): a character device that is no
terminal (/dev/random) answers the library's first terminal request with
whatever its driver says, EINVAL as often as ENOTTY. Linux only."""

from __future__ import annotations

import os
import stat
import struct

try:
    import fcntl
except ImportError:  # Windows
    fcntl = None  # type: ignore[assignment]

DRIVERS = "/proc/tty/drivers"


def listed(drivers: str, major: int, minor: int) -> bool:
    """Whether the kernel's list of terminal drivers (the text of
    /proc/tty/drivers: name, device path, major number, minors such as "64"
    or "0-1048575", type) covers the device numbers major:minor."""
    for line in drivers.splitlines():
        fields = line.split()
        if len(fields) < 4 or not fields[2].isdigit():
            continue
        first, _, last = fields[3].partition("-")
        if not first.isdigit() or (last and not last.isdigit()):
            continue
        if int(fields[2]) == major and int(first) <= minor <= int(last or first):
            return True
    return False


def is_other_character_device(device: str) -> bool:
    """True for a character device that no terminal driver of the kernel
    serves; False for a terminal, for what is no character device, and where
    it cannot be told."""
    try:
        st = os.stat(device)
        if not stat.S_ISCHR(st.st_mode):
            return False
        with open(DRIVERS, encoding="ascii", errors="replace") as file:
            drivers = file.read(1 << 16)
    except (OSError, ValueError):
        return False
    return bool(drivers) and not listed(drivers, os.major(st.st_rdev), os.minor(st.st_rdev))


# struct termios2 (asm/termbits.h): four flag words, the line discipline,
# 19 control characters, then the input and output rates; 44 bytes.
_TERMIOS2 = struct.Struct("=IIIIB19sII")
_TCGETS2 = 0x802C542A
_TCSETS2 = 0x402C542B
_CBAUD = 0o010017
_BOTHER = 0o010000
_IBSHIFT = 16


def rate_applied(device: str, baudrate: int) -> int:
    """The rate the driver of ``device`` applies when asked for
    ``baudrate``, as it reads back (a driver may take a rate it cannot run
    without an error and keep another), as the tools tell it. The device's
    settings are put back as they were. 0 when it cannot be told."""
    if fcntl is None or baudrate <= 0:
        return 0
    try:
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return 0
    try:
        was = fcntl.ioctl(fd, _TCGETS2, bytes(_TERMIOS2.size))
        fields = list(_TERMIOS2.unpack(was))
        fields[2] = (fields[2] & ~(_CBAUD | (_CBAUD << _IBSHIFT))) | _BOTHER | (_BOTHER << _IBSHIFT)
        fields[6] = fields[7] = baudrate
        try:
            fcntl.ioctl(fd, _TCSETS2, _TERMIOS2.pack(*fields))
            return _TERMIOS2.unpack(fcntl.ioctl(fd, _TCGETS2, bytes(_TERMIOS2.size)))[7]
        finally:
            fcntl.ioctl(fd, _TCSETS2, was)
    except (OSError, struct.error, OverflowError):
        return 0
    finally:
        os.close(fd)
