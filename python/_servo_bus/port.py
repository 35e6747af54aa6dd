"""The port class both protocols share: open and close, memory reads and
writes, ping, raw packets, baud rate and liveness."""

from __future__ import annotations

import ctypes
import os
import platform
import threading
from ctypes import byref, c_int32, c_uint16, create_string_buffer
from typing import Dict, Iterable, List, Mapping, Optional, Tuple, Union

from . import many_servos
from .call_runner import CallRunner
from .library import Library, LibraryKind, PathLike
from .open_failure import PortOpenError
from .port_gate import PortGate
from .profile import Field, Profile, load_profile
from .rates import LineRates
from .status import PortClosedError, PortLostError, ServoError, StatusFlag, failure

BytesLike = Union[bytes, bytearray, memoryview, Iterable[int]]

DEFAULT_TIMEOUT_MS = 100

# The exports that wait for a reply, their budget the argument before the
# status word, and those that send only.
_RECEIVES = frozenset(("ReadBlockData", "ReadWordData", "ReadByteData", "WriteBlockData",
                       "WriteWordData", "WriteByteData", "Ping", "RxPacket"))
_SEND_ONLY = frozenset(("TxPacket", "WriteSyncData", "Active"))

# On Windows the library keeps only the first 30 characters of a device
# name, and finds an earlier port of the same name only when the whole name
# matches them.
_STORED_NAME_LENGTH = 30
# No reply of either protocol is longer; a receive never needs more room.
_LONGEST_REPLY = 1024

# The address is one byte: no servo memory reaches past 255.
_ADDRESS_END = 256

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


def _length(length, low: int, high: int, what: str) -> int:
    """A length the library takes, checked here so that a bad one is a
    ValueError naming the range, not a status bit from the library."""
    if isinstance(length, bool) or not isinstance(length, int):
        raise TypeError("length must be an int, not %s" % type(length).__name__)
    if not low <= length <= high:
        raise ValueError("%s takes %d to %d bytes, not %d" % (what, low, high, length))
    return length


def _data(value: BytesLike, what: str = "data") -> bytes:
    if isinstance(value, str):
        raise TypeError("%s must be bytes, not str: encode text first (b'...' or "
                        "text.encode())" % what)
    if isinstance(value, int):
        raise TypeError("%s must be bytes, not an int: write bytes([%d]) for one byte"
                        % (what, value))
    try:
        return bytes(value)
    except ValueError:
        raise ValueError("%s must hold bytes from 0 to 255" % what) from None
    except TypeError:
        raise TypeError("%s must be bytes, bytearray, memoryview or a sequence of ints, "
                        "not %s" % (what, type(value).__name__)) from None


def _timeout_ms(value) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("timeout_ms must be an int, not %s" % type(value).__name__)
    if not 1 <= value <= 2**31 - 1:
        raise ValueError("timeout_ms must be from 1 to 2147483647 milliseconds, not %d: a reply "
                         "needs some time to come" % value)
    return value


def _baudrate(value) -> int:
    # A rate of 0 or less goes to the library, which refuses it as the
    # driver refuses a rate (a PortOpenError of kind "rate_refused" at open).
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError("baudrate must be an int, not %s" % type(value).__name__)
    return _int32(value, "baudrate")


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
    """The servos' IDs and data of a synchronised write, checked: at least one
    servo, every part the same non-zero length."""
    if not isinstance(parts, Mapping):
        raise TypeError("parts must map servo IDs to their data, not %s" % type(parts).__name__)
    items = [(_byte(servo, "a servo ID"), _data(data, "servo %s's data" % servo))
             for servo, data in parts.items()]
    if not items:
        raise ValueError("a synchronised write needs at least one servo")
    lengths = {len(data) for _, data in items}
    if len(lengths) != 1:
        raise ValueError("every servo's data must be the same length, not %s"
                         % ", ".join("%d: %d bytes" % (servo, len(data)) for servo, data in items))
    if lengths == {0}:
        raise ValueError("a synchronised write needs at least one data byte per servo")
    return items


class Port:
    """A serial port opened by one of the libraries, and the servos on it.

    ``Port(device, baudrate)`` opens it ("/dev/ttyUSB0", "COM3",
    "\\\\.\\COM10"), at the protocol's default rate (``RATES.default``)
    when no rate is given; a ``with`` block closes it on exit, and so does
    ``close()``. Servo IDs are 0 to 254; 255 is the broadcast ID, which every
    servo obeys and none answers: writes to it wait for nothing, reads from it
    are refused.

    Waiting: every method that waits for a reply takes ``timeout_ms``, the
    milliseconds the reply may take (1 or more); without it the port's
    ``timeout_ms`` (100 unless given at open) is used.

    Failures: a port that does not open raises ``PortOpenError`` (an
    ``OSError`` with the OS error and a sentence that says why, and a
    ``ServoError``). A failed operation raises ``ServoError``, or its
    subclass ``ServoTimeout`` when the reply did not come in time, or
    ``PortLostError`` when the device has gone (unplugged, its bus
    stopped): the call failed with ``PortError`` and the port no longer
    answers as active. Every
    operation on a closed port raises ``PortClosedError``. Arguments are
    checked before anything is sent: a value out of range is a
    ``ValueError`` naming the range, a value of the wrong type (``str`` where
    bytes are needed) a ``TypeError``. The status word of this thread's last
    operation stays in ``last_status``, so that a call that succeeded can
    still show the servo's own status byte (``last_status.device_status``)
    or the mark of a reply that came whole but late (``last_status.late``).

    Threads: a Port may be used from several threads at once. Each
    transaction (a read, a write, a ping) is one unit on the line against the
    others, so every thread gets its own reply; raw ``send`` and ``receive``
    are two separate calls, which another thread's transaction or a rate
    change can come between (a rate change there can drop the reply). Calls
    on the line go into the library one at a time; the others wait here.
    ``close()`` refuses every call not yet inside the library at once and
    waits for the one inside (at most its ``timeout_ms``). ``last_status`` is
    each thread's own. A Port cannot be copied or pickled.

    Ctrl-C: a call waiting for a reply raises ``KeyboardInterrupt`` at once,
    whatever its ``timeout_ms``; what it would have returned is dropped.
    The call still ends in the library, within its ``timeout_ms``, and the
    port waits for that before it takes the next call.
    """

    _kind: LibraryKind  # set by each protocol's module
    _rates: LineRates   # likewise: the family's rates and its default
    # Each protocol's limits, set by its module: (lowest, highest) lengths.
    _read_lengths: Tuple[int, int]
    _write_lengths: Tuple[int, int]
    # A write's address plus its length may be at most this.
    _write_end = _ADDRESS_END
    _payload_lengths: Tuple[int, int]
    _shortest_reply: int

    def __init__(self, device: Union[str, bytes, "os.PathLike[str]"],
                 baudrate: Optional[int] = None, *,
                 timeout_ms: int = DEFAULT_TIMEOUT_MS,
                 library: Union[None, PathLike, Library] = None) -> None:
        # The handle lives in the gate, which lets each call use it only
        # while the port is open; the runner makes the calls.
        self._gate: Optional[PortGate] = None
        self._runner: Optional[CallRunner] = None
        self._key: Optional[bytes] = None
        self._local = threading.local()
        self.timeout_ms = timeout_ms
        self._baudrate = _baudrate(self._rates.default if baudrate is None else baudrate)
        self.library = library if isinstance(library, Library) else self._kind.load(library)
        if self.library.prefix != self._kind.prefix:
            raise ValueError("%s is the %s library; %s.Port needs the %s library (%s_* exports)"
                             % (self.library.path, self.library.prefix, self._kind.stem,
                                self._kind.stem, self._kind.prefix))
        self._functions = self.library.functions
        self._name = _device_name(device)
        self.device = device if isinstance(device, str) else os.fsdecode(self._name)
        prefix = self.library.prefix

        with self.library.open_ports_lock:
            # The library would close an open port of the same name before it
            # opens this one, under the feet of a thread still using it; the
            # earlier Port is closed here instead, after its calls end.
            # The earlier port's gate, not the Port: a Port collected while
            # a call it abandoned still runs must be waited for all the same.
            self._key = _port_key(self._name)
            earlier = self.library.open_ports.get(self._key) if self._key is not None else None
            if earlier is not None:
                earlier.begin_close(" (another Port opened the same device, which closes this one)")
                earlier.wait_until_freed()
            handle = self._functions["OpenPort"](self._name, self._baudrate)
            if not handle:
                raise PortOpenError("%s_OpenPort" % prefix, self.device, self._baudrate,
                                    _open_error())
            self._gate = PortGate(handle, self.device, self._functions["ClosePort"])
            self._runner = CallRunner(self._gate, self.device)
            if self._key is not None:
                self.library.open_ports[self._key] = self._gate

    # Lifetime

    @property
    def closed(self) -> bool:
        """Whether the port is closed."""
        return self._gate is None or self._gate.closed

    def close(self) -> None:
        """Closes the port; closing a closed port does nothing. From the
        moment it begins, calls not yet inside the library are refused with
        ``PortClosedError``; the close waits for the one call inside, if
        another thread is making one (at most its ``timeout_ms``). A call
        that Ctrl-C interrupted is not waited for: the port is freed when it
        ends in the library."""
        gate, runner = self._gate, self._runner
        if gate is None or runner is None:
            return
        gate.begin_close("")
        runner.stop()
        gate.wait_for_calls()
        # A gate whose record an interrupted call still holds stays known,
        # so that a new Port of the device waits for it.
        with self.library.open_ports_lock:
            if gate.freed and self._key is not None:
                if self.library.open_ports.get(self._key) is gate:
                    del self.library.open_ports[self._key]

    def __enter__(self) -> "Port":
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            if getattr(self, "_gate", None) is not None:
                self.close()
        except Exception:
            pass

    def __reduce_ex__(self, protocol):
        # A copy would share the handle, and its close would free the record
        # under this Port (the library may then hand the address to another
        # port); a pickle could only carry a dead number.
        raise TypeError("a %s.Port cannot be copied or pickled: it is the one owner of an open "
                        "port; open another Port on the device instead" % type(self).__module__)

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return "<%s.Port %r at %d baud, %s>" % (type(self).__module__, self.device,
                                                self._baudrate, state)

    def _call(self, name: str, *args, line: bool = True):
        """The library's ``name`` with the handle and ``args``. ``line``: it
        takes the library's port locks, so one such call at a time goes in.
        Raises PortClosedError on a closed port."""
        operation = "%s_%s" % (self.library.prefix, name)
        runner = self._runner
        if runner is None:
            raise PortClosedError(self.device, operation, "")
        # What a call may wait for a reply: its budget, the argument before
        # the status word; nothing for the calls that await none.
        budget = args[-2] if name in _RECEIVES else (0 if name in _SEND_ONLY else None)
        return runner.run(operation, line, self._functions[name], *args, budget_ms=budget)

    # Settings

    @property
    def timeout_ms(self) -> int:
        """The milliseconds a reply may take where a call gives no
        ``timeout_ms`` of its own: 1 or more."""
        return self._timeout_ms

    @timeout_ms.setter
    def timeout_ms(self, value: int) -> None:
        self._timeout_ms = _timeout_ms(value)

    @property
    def baudrate(self) -> int:
        """The line's rate in bits per second. Setting it changes the rate,
        as ``change_baudrate`` does (and as pyserial's ``baudrate`` does);
        a rate the system refuses raises ``ServoError`` and is still kept as
        the port's rate, as the library keeps it."""
        return self._baudrate

    @baudrate.setter
    def baudrate(self, value: int) -> None:
        self.change_baudrate(value)

    # Status

    @property
    def last_status(self) -> StatusFlag:
        """The status word of this thread's last operation on this port."""
        return getattr(self._local, "status", StatusFlag(0))

    def _run(self, name: str, *args) -> Tuple[bool, int]:
        status = c_uint16(0)
        ok = self._call(name, *args, byref(status))
        self._local.status = StatusFlag(status.value)
        return bool(ok), status.value

    def _must(self, name: str, details: str, *args) -> None:
        ok, status = self._run(name, *args)
        if not ok:
            raise self._failure(name, status, details)

    def _failure(self, name: str, status: int, details: str,
                 received: Optional[bytes] = None) -> ServoError:
        """The exception for a failed call: a port error on a device that no
        longer answers says that the device has gone, which the status word
        alone does not."""
        operation = "%s_%s" % (self.library.prefix, name)
        if status & StatusFlag.PortError and not self.active():
            return PortLostError(operation, status, self.device, details=details,
                                 received=received)
        return failure(operation, status, details=details, received=received)

    def _timeout(self, timeout_ms: Optional[int]) -> int:
        if timeout_ms is None:
            return self._timeout_ms
        return _timeout_ms(timeout_ms)

    def _what(self, operation: str) -> str:
        return "%s %s" % ("an RS" if self._kind.prefix == "RS" else "a " + self._kind.prefix,
                          operation)

    def _check_end(self, address: int, length: int, end: int, operation: str) -> None:
        """Refuses a request whose bytes run past the last address it may
        reach: the library would send it, and the servo would do part of a
        write."""
        if address + length > end:
            raise ValueError("%s may not run past address %d (address plus length at most %d): "
                             "%d byte%s from 0x%02X" % (self._what(operation), end - 1, end, length,
                                                        "" if length == 1 else "s", address))

    def _check_write(self, address: int, length: int) -> None:
        low, high = self._write_lengths
        _length(length, low, high, self._what("write"))
        self._check_end(address, length, self._write_end, "write")

    def _check_read(self, address: int, length: int) -> None:
        low, high = self._read_lengths
        _length(length, low, high, self._what("read"))
        self._check_end(address, length, _ADDRESS_END, "read")

    # Memory

    def read(self, id: int, address: int, length: int, *, timeout_ms: Optional[int] = None) -> bytes:
        """Reads ``length`` bytes of servo ``id``'s memory from ``address``
        and returns them in the order the servo keeps them. Lengths: RS 1 to
        180, B3M 0 to 247, none past address 255."""
        _byte(id, "id"), _byte(address, "address")
        self._check_read(address, length)
        buffer = create_string_buffer(max(length, 1))
        self._must("ReadBlockData", "id=%d, address=0x%02X, length=%d" % (id, address, length),
                   id, address, buffer, length, self._timeout(timeout_ms))
        return buffer.raw[:length]

    def read_word(self, id: int, address: int, *, signed: bool = False,
                  timeout_ms: Optional[int] = None) -> int:
        """Reads the 16-bit word at ``address``, low byte first: 0 to 65535,
        or with ``signed=True`` -32768 to 32767 (two's complement, as servos
        keep positions and speeds)."""
        _byte(id, "id"), _byte(address, "address")
        self._check_read(address, 2)
        buffer = create_string_buffer(2)
        self._must("ReadWordData", "id=%d, address=0x%02X" % (id, address),
                   id, address, buffer, self._timeout(timeout_ms))
        return int.from_bytes(buffer.raw, "little", signed=bool(signed))

    def read_byte(self, id: int, address: int, *, timeout_ms: Optional[int] = None) -> int:
        """Reads the byte at ``address``: 0 to 255."""
        _byte(id, "id"), _byte(address, "address")
        buffer = create_string_buffer(1)
        self._must("ReadByteData", "id=%d, address=0x%02X" % (id, address),
                   id, address, buffer, self._timeout(timeout_ms))
        return buffer.raw[0]

    def write(self, id: int, address: int, data: BytesLike, *,
              timeout_ms: Optional[int] = None) -> None:
        """Writes ``data`` (bytes, not str) to servo ``id``'s memory at
        ``address`` and waits for the servo's answer. ID 255 writes every
        servo and waits for no answer. Lengths: RS 1 to 177, none past
        address 255; B3M 0 or more, up to address 247."""
        _byte(id, "id"), _byte(address, "address")
        data = _data(data)
        self._check_write(address, len(data))
        self._must("WriteBlockData", "id=%d, address=0x%02X, %d bytes" % (id, address, len(data)),
                   id, address, data, len(data), self._timeout(timeout_ms))

    def write_word(self, id: int, address: int, value: int, *, signed: bool = False,
                   timeout_ms: Optional[int] = None) -> None:
        """Writes a 16-bit word, low byte first: ``value`` 0 to 65535, or with
        ``signed=True`` -32768 to 32767 (two's complement)."""
        _byte(id, "id"), _byte(address, "address")
        if signed:
            _integer(value, -0x8000, 0x7FFF, "a signed value")
            value &= 0xFFFF
        elif isinstance(value, int) and not isinstance(value, bool) and -0x8000 <= value < 0:
            raise ValueError("value must be from 0 to 65535, not %d: pass signed=True to write "
                             "a negative value" % value)
        else:
            _integer(value, 0, 0xFFFF, "value")
        self._check_write(address, 2)
        self._must("WriteWordData", "id=%d, address=0x%02X, value=0x%04X" % (id, address, value),
                   id, address, value, self._timeout(timeout_ms))

    def write_byte(self, id: int, address: int, value: int, *,
                   timeout_ms: Optional[int] = None) -> None:
        """Writes one byte, ``value`` 0 to 255."""
        _byte(id, "id"), _byte(address, "address"), _byte(value, "value")
        self._check_write(address, 1)
        self._must("WriteByteData", "id=%d, address=0x%02X, value=0x%02X" % (id, address, value),
                   id, address, value, self._timeout(timeout_ms))

    # Fields of a profile, and many servos at once

    def _field(self, profile: Union[Profile, str, "os.PathLike[str]"], name: str) -> Field:
        loaded = load_profile(profile)
        protocol = "rs" if self._kind.prefix == "RS" else "b3m"
        if loaded.protocol and loaded.protocol != protocol:
            raise ValueError("the profile %r is for %s servos, not %s" % (loaded.name,
                                                                          loaded.protocol, protocol))
        return loaded[name]

    def read_field(self, id: int, profile: Union[Profile, str, "os.PathLike[str]"], name: str, *,
                   timeout_ms: Optional[int] = None) -> Union[int, float]:
        """Reads the profile's field ``name`` of servo ``id`` and returns it in
        the field's unit: ``read_field(1, profile, "goal")`` is -45.0 for a
        raw -450 in tenths of a degree. ``profile`` is a ``Profile`` or the
        path of its JSON file (load it once for a loop: ``Profile.load``)."""
        field = self._field(profile, name)
        return field.value_of(field.raw_of(self.read(id, field.address, field.width,
                                                     timeout_ms=timeout_ms)))

    def write_field(self, id: int, profile: Union[Profile, str, "os.PathLike[str]"], name: str,
                    value: Union[int, float, str], *, timeout_ms: Optional[int] = None) -> None:
        """Writes ``value``, in the field's unit or one of its values' names
        ("on"), to the profile's field ``name``. A read-only field, or a value
        that is no whole number of the field's steps or does not fit it, is a
        ``ValueError`` before anything is sent."""
        field = self._field(profile, name)
        if not field.writable:
            raise ValueError("the field %s is read-only" % field.name)
        self.write(id, field.address, field.bytes_for(value), timeout_ms=timeout_ms)

    def read_many(self, ids: Iterable[int], address: int, length: int, *,
                  timeout_ms: Optional[int] = None) -> Dict[int, Union[bytes, ServoError]]:
        """Reads the same bytes of each servo in ``ids`` and returns, in that
        order, each servo's bytes or the ``ServoError`` its read raised, so
        that a servo that does not answer costs only ``timeout_ms`` and the
        others still give their values. A failure of the port itself (or a
        closed port) is raised at once."""
        _byte(address, "address")
        self._check_read(address, length)
        servos = [_byte(servo, "a servo ID") for servo in many_servos.ids_of(ids)]
        timeout = self._timeout(timeout_ms)
        return many_servos.each(servos, lambda servo: self.read(servo, address, length,
                                                                timeout_ms=timeout))

    def read_field_many(self, ids: Iterable[int], profile: Union[Profile, str, "os.PathLike[str]"],
                        name: str, *, timeout_ms: Optional[int] = None
                        ) -> Dict[int, Union[int, float, ServoError]]:
        """``read_field`` of each servo in ``ids``: each servo's value in the
        field's unit, or its ``ServoError``, as ``read_many`` gives them."""
        field = self._field(profile, name)
        return {servo: result if isinstance(result, ServoError)
                else field.value_of(field.raw_of(result))
                for servo, result in self.read_many(ids, field.address, field.width,
                                                    timeout_ms=timeout_ms).items()}

    def ping(self, id: int, *, timeout_ms: Optional[int] = None) -> bool:
        """Whether servo ``id`` answers. A servo that is absent, silent or
        garbled is False; only a port or call that cannot ask raises."""
        _byte(id, "id")
        ok, status = self._run("Ping", id, self._timeout(timeout_ms))
        if not ok and status & _NOT_THE_SERVOS_ANSWER:
            raise self._failure("Ping", status, "id=%d" % id)
        return ok

    def _write_sync(self, payload: bytes, details: str) -> None:
        self._must("WriteSyncData", details, payload, len(payload))

    # Raw packets

    def _send(self, id: int, code: int, payload: BytesLike, code_name: str) -> None:
        _byte(id, "id"), _byte(code, code_name)
        payload = _data(payload, "payload")
        low, high = self._payload_lengths
        _length(len(payload), low, high, self._what("packet's payload"))
        self._must("TxPacket", "id=%d, %s=0x%02X, %d payload bytes"
                   % (id, code_name, code, len(payload)), id, code, payload, len(payload))

    def receive(self, size: int = 256, *, timeout_ms: Optional[int] = None) -> bytes:
        """Receives one reply packet of at most ``size`` bytes (RS 6 or more,
        B3M 5 or more) and returns it whole. On failure the ``ServoError``'s
        ``received`` holds what came."""
        _length(size, self._shortest_reply, 2**31 - 1, self._what("receive buffer"))
        size = min(size, _LONGEST_REPLY)
        buffer = create_string_buffer(size)
        received = c_int32(0)
        ok, status = self._run("RxPacket", buffer, size, byref(received),
                               self._timeout(timeout_ms))
        data = buffer.raw[:max(received.value, 0)]
        if not ok:
            raise self._failure("RxPacket", status, "size=%d" % size, data)
        return data

    # Line

    def change_baudrate(self, baudrate: int) -> None:
        """Changes the line's rate (what setting ``baudrate`` does). Input
        not yet read is dropped. A rate the system refuses raises
        ``ServoError`` and is still kept as ``baudrate``, as the library
        keeps it."""
        _baudrate(baudrate)
        operation = "%s_ChangeBaudrate" % self.library.prefix
        ok = self._call("ChangeBaudrate", baudrate)
        # Kept whatever the answer, as the library keeps it.
        self._baudrate = baudrate
        if not ok:
            raise ServoError(operation, 0, "%s: the port refused %d baud" % (operation, baudrate))

    def active(self) -> bool:
        """Whether the device still answers a settings query: False once it
        is unplugged, and for a closed port (the one method that does not
        raise on a closed port: it is the question)."""
        try:
            return bool(self._call("Active", line=False))
        except PortClosedError:
            return False
