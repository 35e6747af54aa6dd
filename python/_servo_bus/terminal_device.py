"""Whether a device is a terminal, told without opening it, as the tools
tell it (tools/ports/terminal_device.c): a character device that is no
terminal (/dev/random) answers the library's first terminal request with
whatever its driver says, EINVAL as often as ENOTTY. Linux only."""

from __future__ import annotations

import os
import stat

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
