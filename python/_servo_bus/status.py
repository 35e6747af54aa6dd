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


def _rebuild(cls, args, state):
    """An exception of ``cls`` with these ``args`` and attributes, made
    without calling its constructor (whose arguments are not its args)."""
    error = cls.__new__(cls)
    error.args = args
    for name, value in state.items():
        setattr(error, name, value)
    return error


# OSError keeps these in its own slots, not in the instance's __dict__
# (winerror on Windows only).
_OS_ERROR_SLOTS = ("errno", "strerror", "filename", "filename2", "winerror")


class ServoError(Exception):
    """An operation failed.

    ``status`` is the status word as the library left it, ``flags`` the same as
    a ``StatusFlag``, ``names`` its named bits and ``device_status`` the
    servo's own byte. ``operation`` names the library call. After a failed
    ``receive``, ``received`` holds the bytes that did come.

    A ``ServoError`` pickles and copies with every attribute, so that it can
    cross from a worker process (``multiprocessing``,
    ``concurrent.futures.ProcessPoolExecutor``) to the caller.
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

    def __reduce__(self):
        # The default rebuilds an exception by calling its class with its
        # args, which here are the message alone.
        state = dict(self.__dict__)
        if isinstance(self, OSError):
            for name in _OS_ERROR_SLOTS:
                if name not in state and hasattr(self, name):
                    state[name] = getattr(self, name)
        return _rebuild, (type(self), self.args, state)


class ServoTimeout(ServoError):
    """The reply did not come, or not whole, within the budget: the failure's
    status word holds ``Timeout`` and no other named bit. ``received`` (after
    ``receive``) holds what part of it came. A reply that came late but
    otherwise wrong (late and from another ID, say) is a ``ServoError`` of its
    fault, not a timeout."""


class PortClosedError(ServoError):
    """The port is closed: by ``close()``, by the ``with`` block's end, or
    because another ``Port`` opened the same device (the library then closes
    the earlier one). Raised by every operation on it before anything is
    sent; ``status`` is ``NullHandle``, what the library would report."""

    def __init__(self, device: str, operation: str, why: str = "") -> None:
        super().__init__(operation, int(StatusFlag.NullHandle),
                         "%s: the port %r is closed%s" % (operation, device, why))
        self.device = device


class PortInheritedError(ServoError):
    """A line call on a port that a child made by fork() inherited: the port
    is the parent's, which may be using it, so the child may only close it
    (and open the device anew once the parent has let it go). Raised at once,
    before anything is sent; ``status`` is ``PortError``, what the library
    reports for it."""

    def __init__(self, device: str, operation: str) -> None:
        super().__init__(operation, int(StatusFlag.PortError),
                         "%s: the port %r was opened by the parent process; in a child made by "
                         "fork() it may only be closed" % (operation, device))
        self.device = device


class PortLostError(ServoError):
    """The device has gone: the call failed with ``PortError`` and the port
    no longer answers as active (``active()`` is False), as when an adapter
    is unplugged or a virtual bus stops. ``device`` names it. The Port stays
    open until closed; once the device is back, close it and open a new
    Port on the same name."""

    def __init__(self, operation: str, status: int, device: str, *, details: str = "",
                 received: Optional[bytes] = None) -> None:
        super().__init__(operation, status, details=details, received=received)
        self.device = device
        self.args = ("%s; the device %r has gone (unplugged, or its bus stopped): close the "
                     "port, and open it again once the device is back" % (self.args[0], device),)


def failure(operation: str, status: int, *, details: str = "",
            received: Optional[bytes] = None) -> ServoError:
    """The exception for an operation that failed with this status word: a
    ``ServoTimeout`` when the reply did not come in time, else a
    ``ServoError``."""
    named = int(status) & 0xFF00
    kind = ServoTimeout if named == int(StatusFlag.Timeout) else ServoError
    return kind(operation, status, details=details, received=received)
