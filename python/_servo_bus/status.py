"""The 16-bit status word both libraries report into, and the error raised
when an operation fails."""

from __future__ import annotations

import enum
from typing import Optional, Tuple


class StatusFlag(enum.IntFlag):
    """Bits of the status word.

    The low eight bits (``DeviceStatusMask``) are the servo's own status byte,
    copied from its reply; a successful call may leave them set, and may leave
    ``Timeout`` set alone as the mark of a reply that came whole but late.
    """

    NullHandle = 0x8000
    BroadcastRead = 0x4000
    IdMismatch = 0x2000
    LengthError = 0x1000
    HeaderError = 0x0800
    PortError = 0x0400
    ChecksumError = 0x0200
    Timeout = 0x0100
    DeviceStatusMask = 0x00FF

    @property
    def names(self) -> Tuple[str, ...]:
        """The named bits that are set, highest first (the servo's byte is
        not among them: see ``device_status``)."""
        return flag_names(int(self))

    @property
    def device_status(self) -> int:
        """The servo's own status byte."""
        return int(self) & 0xFF

    @property
    def late(self) -> bool:
        """Whether ``Timeout`` is set; on a call that succeeded, the reply came
        after the budget had run out."""
        return bool(int(self) & 0x0100)


_NAMED_BITS = tuple(
    flag for flag in (
        StatusFlag.NullHandle, StatusFlag.BroadcastRead, StatusFlag.IdMismatch,
        StatusFlag.LengthError, StatusFlag.HeaderError, StatusFlag.PortError,
        StatusFlag.ChecksumError, StatusFlag.Timeout))


def flag_names(word: int) -> Tuple[str, ...]:
    return tuple(flag.name for flag in _NAMED_BITS if word & flag)


def describe(word: int) -> str:
    """"0x2102 (IdMismatch | Timeout, servo status 0x02)"."""
    parts = " | ".join(flag_names(word))
    device = word & 0xFF
    if device:
        parts = (parts + ", " if parts else "") + "servo status 0x%02X" % device
    return "0x%04X (%s)" % (word, parts or "no bits")


class ServoError(Exception):
    """An operation failed.

    ``status`` is the status word as the library left it, ``flags`` the same as
    a ``StatusFlag``, ``names`` its named bits and ``device_status`` the
    servo's own byte. ``operation`` names the library call. After a failed
    ``receive``, ``received`` holds the bytes that did come.
    """

    def __init__(self, operation: str, status: int, message: Optional[str] = None, *,
                 details: str = "", received: Optional[bytes] = None) -> None:
        self.operation = operation
        self.status = int(status)
        self.flags = StatusFlag(self.status)
        self.names = flag_names(self.status)
        self.device_status = self.status & 0xFF
        self.received = received
        if message is None:
            message = "%s(%s) failed: status %s" % (operation, details, describe(self.status))
        super().__init__(message)
