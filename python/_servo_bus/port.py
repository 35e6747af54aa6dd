"""The port class both protocols share: open and close, memory reads and
writes, ping, raw packets, baud rate and liveness."""

from __future__ import annotations

import ctypes
import os
import platform
import threading
import weakref
from ctypes import byref, c_int32, c_uint16, create_string_buffer
from typing import Iterable, List, Mapping, Optional, Tuple, Union

from .library import Library, LibraryKind, PathLike
from .open_failure import PortOpenError
from .status import ServoError, StatusFlag

BytesLike = Union[bytes, bytearray, memoryview, Iterable[int]]

DEFAULT_TIMEOUT_MS = 100

# On Windows the library keeps only the first 30 characters of a device
# name, and finds an earlier port of the same name only when the whole name
# matches them.
_STORED_NAME_LENGTH = 30
# No reply of either protocol is longer; a receive never needs more room.
_LONGEST_REPLY = 1024

_NOT_THE_SERVOS_ANSWER = StatusFlag.NullHandle | StatusFlag.PortError | StatusFlag.BroadcastRead


def _integer(value, low: int, high: int, what: str) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("%s must be an int, not %s" % (what, type(value).__name__))
    if not low <= value <= high:
        raise ValueError("%s must be from %d to %d, not %d" % (what, low, high, value))
    return value


def _byte(value, what: str) -> int:
    return _integer(value, 0, 0xFF, what)


byte_arg = _byte
integer_arg = _integer


def _int32(value, what: str) -> int:
    return _integer(value, -(2**31), 2**31 - 1, what)


def _data(value: BytesLike, what: str = "data") -> bytes:
    if isinstance(value, int):
        raise TypeError("%s must be bytes, not an int" % what)
    return bytes(value)


def _device_name(device) -> bytes:
    if isinstance(device, bytes):
        name = device
    elif platform.system() == "Windows":
        name = os.fspath(device).encode("mbcs")
    else:
        name = os.fsencode(device)
    if b"\0" in name:
        raise ValueError("a device name cannot hold a NUL character")
    return name


def _port_key(name: bytes) -> Optional[bytes]:
    """What the library knows an open port by, so that a second open it
    answers by closing the first can be seen here: on Windows the name itself
    (never found again when longer than 30 characters: None); on Linux the
    device after following links, so that a /dev/serial/by-id name and the
    kernel name are one port."""
    if platform.system() == "Windows":
        return name if len(name) <= _STORED_NAME_LENGTH else None
    return os.path.realpath(name)


def _open_error() -> int:
    """The OS error the library's failed open left: the Win32 error on
    Windows, errno elsewhere, as ctypes kept it right after the call."""
    if platform.system() == "Windows":
        return ctypes.get_last_error()  # type: ignore[attr-defined]
    return ctypes.get_errno()


def parts_of(parts: Mapping[int, BytesLike]) -> List[Tuple[int, bytes]]:
    """The servos' IDs and data of a multi-servo write, checked: at least one
    servo, every part the same non-zero length."""
    items = [(_byte(servo, "a servo ID"), _data(data, "servo %s's data" % servo))
             for servo, data in dict(parts).items()]
    if not items:
        raise ValueError("a multi-servo write needs at least one servo")
    lengths = {len(data) for _, data in items}
    if len(lengths) != 1:
        raise ValueError("every servo's data must be the same length, not %s"
                         % ", ".join("%d: %d bytes" % (servo, len(data)) for servo, data in items))
    if lengths == {0}:
        raise ValueError("a multi-servo write needs at least one data byte per servo")
    return items


class Port:
    """A serial port opened by one of the libraries.

    ``Port(device, baudrate)`` opens it ("/dev/ttyUSB0", "COM3"); a ``with``
    block closes it on exit, and so does ``close()``. Every method that waits
    for a reply takes ``timeout_ms``, the milliseconds the reply may take;
    without it the port's ``timeout_ms`` (100 unless given at open) is used.

    A port that does not open raises ``PortOpenError`` (an ``OSError`` with
    the OS error and a sentence that says why, and a ``ServoError``); failed
    operations raise ``ServoError``. The status word of this thread's
    last operation stays in ``last_status``, so that a call that succeeded can
    still show the servo's own status byte (``last_status.device_status``) or
    the mark of a late reply (``last_status.late``).
    """

    _kind: LibraryKind  # set by each protocol's module

    def __init__(self, device: Union[str, bytes, "os.PathLike[str]"], baudrate: int, *,
                 timeout_ms: int = DEFAULT_TIMEOUT_MS,
                 library: Union[None, PathLike, Library] = None) -> None:
        self._handle: Optional[int] = None
        self._key: Optional[bytes] = None
        self._local = threading.local()
        self.timeout_ms = _integer(timeout_ms, 1, 2**31 - 1, "timeout_ms")
        self.baudrate = _int32(baudrate, "baudrate")
        self.library = library if isinstance(library, Library) else self._kind.load(library)
        if self.library.prefix != self._kind.prefix:
            raise ValueError("%s is not a %s library" % (self.library, self._kind.stem))
        self._functions = self.library.functions
        self._name = _device_name(device)
        self.device = device if isinstance(device, str) else os.fsdecode(self._name)
        prefix = self.library.prefix

        with self.library.open_ports_lock:
            # The library closes an open port of the same name before it opens
            # this one; the Port that held it must not use the freed handle.
            self._key = _port_key(self._name)
            if self._key is not None:
                earlier_ref = self.library.open_ports.pop(self._key, None)
                earlier = earlier_ref() if earlier_ref is not None else None
                if earlier is not None:
                    earlier._handle = None
            handle = self._functions["OpenPort"](self._name, self.baudrate)
            if not handle:
                raise PortOpenError("%s_OpenPort" % prefix, self.device, self.baudrate,
                                    _open_error())
            self._handle = handle
            if self._key is not None:
                self.library.open_ports[self._key] = weakref.ref(self)

    # Lifetime

    @property
    def closed(self) -> bool:
        return self._handle is None

    def close(self) -> None:
        """Closes the port; closing a closed port does nothing."""
        with self.library.open_ports_lock:
            handle, self._handle = self._handle, None
            if handle is None:
                return
            current = self.library.open_ports.get(self._key)
            if current is not None and current() is self:
                del self.library.open_ports[self._key]
            self._functions["ClosePort"](handle)

    def __enter__(self) -> "Port":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            if getattr(self, "_handle", None) is not None:
                self.close()
        except Exception:
            pass

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return "<%s.Port %r at %d baud, %s>" % (type(self).__module__, self.device,
                                                self.baudrate, state)

    # Status

    @property
    def last_status(self) -> StatusFlag:
        """The status word of this thread's last operation on this port."""
        return getattr(self._local, "status", StatusFlag(0))

    def _run(self, name: str, *args) -> Tuple[bool, int]:
        status = c_uint16(0)
        ok = self._functions[name](self._handle, *args, byref(status))
        self._local.status = StatusFlag(status.value)
        return bool(ok), status.value

    def _must(self, name: str, details: str, *args) -> None:
        ok, status = self._run(name, *args)
        if not ok:
            raise ServoError("%s_%s" % (self.library.prefix, name), status, details=details)

    def _timeout(self, timeout_ms: Optional[int]) -> int:
        if timeout_ms is None:
            return self.timeout_ms
        return _integer(timeout_ms, 1, 2**31 - 1, "timeout_ms")

    # Memory

    def read(self, id: int, address: int, length: int, *, timeout_ms: Optional[int] = None) -> bytes:
        """Reads ``length`` bytes of servo ``id``'s memory from ``address``."""
        _byte(id, "id"), _byte(address, "address"), _int32(length, "length")
        # Out-of-range lengths are refused by the library before it writes.
        buffer = create_string_buffer(length if 0 < length <= 256 else 1)
        self._must("ReadBlockData", "id=%d, address=0x%02X, length=%d" % (id, address, length),
                   id, address, buffer, length, self._timeout(timeout_ms))
        return buffer.raw[:length]

    def read_word(self, id: int, address: int, *, timeout_ms: Optional[int] = None) -> int:
        """Reads the 16-bit word at ``address``, low byte first."""
        _byte(id, "id"), _byte(address, "address")
        buffer = create_string_buffer(2)
        self._must("ReadWordData", "id=%d, address=0x%02X" % (id, address),
                   id, address, buffer, self._timeout(timeout_ms))
        return int.from_bytes(buffer.raw, "little")

    def read_byte(self, id: int, address: int, *, timeout_ms: Optional[int] = None) -> int:
        _byte(id, "id"), _byte(address, "address")
        buffer = create_string_buffer(1)
        self._must("ReadByteData", "id=%d, address=0x%02X" % (id, address),
                   id, address, buffer, self._timeout(timeout_ms))
        return buffer.raw[0]

    def write(self, id: int, address: int, data: BytesLike, *,
              timeout_ms: Optional[int] = None) -> None:
        """Writes ``data`` to servo ``id``'s memory at ``address``. ID 255
        writes every servo and waits for no answer."""
        _byte(id, "id"), _byte(address, "address")
        data = _data(data)
        self._must("WriteBlockData", "id=%d, address=0x%02X, %d bytes" % (id, address, len(data)),
                   id, address, data, len(data), self._timeout(timeout_ms))

    def write_word(self, id: int, address: int, value: int, *,
                   timeout_ms: Optional[int] = None) -> None:
        """Writes a 16-bit word, low byte first."""
        _byte(id, "id"), _byte(address, "address"), _integer(value, 0, 0xFFFF, "value")
        self._must("WriteWordData", "id=%d, address=0x%02X, value=0x%04X" % (id, address, value),
                   id, address, value, self._timeout(timeout_ms))

    def write_byte(self, id: int, address: int, value: int, *,
                   timeout_ms: Optional[int] = None) -> None:
        _byte(id, "id"), _byte(address, "address"), _byte(value, "value")
        self._must("WriteByteData", "id=%d, address=0x%02X, value=0x%02X" % (id, address, value),
                   id, address, value, self._timeout(timeout_ms))

    def ping(self, id: int, *, timeout_ms: Optional[int] = None) -> bool:
        """Whether servo ``id`` answers. A servo that is absent, silent or
        garbled is False; only a port or call that cannot ask raises."""
        _byte(id, "id")
        ok, status = self._run("Ping", id, self._timeout(timeout_ms))
        if not ok and status & _NOT_THE_SERVOS_ANSWER:
            raise ServoError("%s_Ping" % self.library.prefix, status, details="id=%d" % id)
        return ok

    def _write_sync(self, payload: bytes, details: str) -> None:
        self._must("WriteSyncData", details, payload, len(payload))

    # Raw packets

    def _send(self, id: int, code: int, payload: BytesLike, code_name: str) -> None:
        _byte(id, "id"), _byte(code, code_name)
        payload = _data(payload, "payload")
        self._must("TxPacket", "id=%d, %s=0x%02X, %d payload bytes"
                   % (id, code_name, code, len(payload)), id, code, payload, len(payload))

    def receive(self, size: int = 256, *, timeout_ms: Optional[int] = None) -> bytes:
        """Receives one reply packet of at most ``size`` bytes and returns it
        whole. On failure the ``ServoError``'s ``received`` holds what came."""
        _int32(size, "size")
        size = min(size, _LONGEST_REPLY)
        buffer = create_string_buffer(max(size, 1))
        received = c_int32(0)
        ok, status = self._run("RxPacket", buffer, size, byref(received),
                               self._timeout(timeout_ms))
        data = buffer.raw[:max(received.value, 0)]
        if not ok:
            raise ServoError("%s_RxPacket" % self.library.prefix, status,
                             details="size=%d" % size, received=data)
        return data

    # Line

    def change_baudrate(self, baudrate: int) -> None:
        """Changes the line's rate. The rate is kept as ``baudrate`` even when
        the system refuses it, as the library keeps it."""
        _int32(baudrate, "baudrate")
        ok = self._functions["ChangeBaudrate"](self._handle, baudrate)
        if self._handle is not None:
            self.baudrate = baudrate
        if not ok:
            raise ServoError("%s_ChangeBaudrate" % self.library.prefix, 0,
                             "%s_ChangeBaudrate: the port refused %d baud"
                             % (self.library.prefix, baudrate))

    def active(self) -> bool:
        """Whether the device still answers (False once unplugged or closed)."""
        return bool(self._functions["Active"](self._handle))
