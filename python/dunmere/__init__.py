"""B3M-series servos through the dunmere library.

    import dunmere
    with dunmere.Port("/dev/ttyUSB0", 1500000) as port:
        port.write_word(1, 0x30, 900)
        print(port.read_word(1, 0x30))

The library is loaded from the ``library=`` path given to ``Port`` or
``load_library``, else from the file named by ``DUNMERE_LIBRARY``, else from
this package's folder (where a wheel puts it), else from the system's search
path.

``Port`` is the reference: ``help(dunmere.Port)``. Failures raise
``ServoError`` (``ServoTimeout`` when the reply did not come in time,
``PortClosedError`` on a closed port, ``PortOpenError`` when a port does not
open, ``PortLostError`` when the device has gone); ``StatusFlag`` names the
bits of the status word; ``list_ports()`` names the machine's serial ports.
``RATES`` holds the B3M rates: ``RATES.default`` (what ``Port`` opens at
when given no rate), ``RATES.common``, ``RATES.all``, and
``RATES.parse("common")`` for a rate list as a user writes it.
``Profile.load(path)`` reads a servo profile, which names a servo's fields
for ``read_field`` and ``write_field``.
"""

from __future__ import annotations

import os
from typing import Mapping, Optional

from _servo_bus.library import Library, LibraryKind, LibraryNotFoundError, PathLike
from _servo_bus.open_failure import PortOpenError
from _servo_bus.ports import PortInfo, list_ports
from _servo_bus.port import DEFAULT_TIMEOUT_MS, BytesLike, byte_arg, integer_arg, parts_of
from _servo_bus.port import Port as _Port
from _servo_bus.profile import Field, Profile, ProfileError
from _servo_bus.rates import B3M as RATES
from _servo_bus.rates import LineRates
from _servo_bus.status import (PortClosedError, PortInheritedError, PortLostError, ServoError,
                               ServoTimeout, StatusFlag, describe)

__all__ = ["Port", "StatusFlag", "ServoError", "ServoTimeout", "PortClosedError", "PortOpenError",
           "PortLostError", "PortInheritedError", "LibraryNotFoundError", "Library", "RATES", "LineRates",
           "Profile", "ProfileError", "Field",
           "load_library", "describe", "list_ports", "PortInfo", "DEFAULT_TIMEOUT_MS", "ENV_VAR",
           "__version__"]

# The package's version, as pyproject.toml gives it.
__version__ = "1.0.0"

ENV_VAR = "DUNMERE_LIBRARY"

# dunmere.h's B3M_MAX_READ_LENGTH, B3M_MAX_WRITE_END and B3M_MAX_SYNC_LENGTH,
# and the 0 to 250 bytes it gives B3M_TxPacket, copied on purpose: the
# package loads a built library and has no header to read.
# tests/python/test_limits.py holds them to the header.
_MAX_READ_LENGTH = 247
_MAX_WRITE_END = 247
_MAX_SYNC_LENGTH = 251
_MAX_PAYLOAD_LENGTH = 250
# A synchronised write's payload ends with the address and the servo count.
_SYNC_TAIL = 2

_KIND = LibraryKind(
    stem="dunmere", prefix="B3M",
    names=("OpenPort", "ClosePort", "ChangeBaudrate", "Active", "TxPacket", "RxPacket",
           "ReadBlockData", "ReadWordData", "ReadByteData", "WriteBlockData", "WriteWordData",
           "WriteByteData", "Ping", "WriteSyncData", "CalcTimeout"),
    windows_bits=(64,), env_var=ENV_VAR, package_dir=os.path.dirname(os.path.abspath(__file__)))


def load_library(path: Optional[PathLike] = None) -> Library:
    """Loads the dunmere library (once per file) and returns it; its ``path``
    says where it came from. Raises ``LibraryNotFoundError``, listing every
    place tried, when there is none."""
    return _KIND.load(path)


class Port(_Port):
    __doc__ = """A serial line of B3M servos (the library's ``B3M_*`` calls).

    Lengths: ``read`` 0 to %d bytes; ``write`` 0 or more, up to address %d
    (address plus length at most %d); ``send`` payloads 0 to %d;
    ``sync_write`` %d bytes of packet payload in all.

    """ % (_MAX_READ_LENGTH, _MAX_WRITE_END, _MAX_WRITE_END, _MAX_PAYLOAD_LENGTH,
           _MAX_PAYLOAD_LENGTH) + (_Port.__doc__ or "\n\n").split("\n", 2)[2].lstrip()  # None under -OO

    _kind = _KIND
    _rates = RATES
    _read_lengths = (0, _MAX_READ_LENGTH)
    _write_lengths = (0, _MAX_WRITE_END)
    _write_end = _MAX_WRITE_END
    _payload_lengths = (0, _MAX_PAYLOAD_LENGTH)
    _shortest_reply = 5

    def _check_write(self, address: int, length: int) -> None:
        if address + length > _MAX_WRITE_END:
            raise ValueError("a B3M write at address 0x%02X takes 0 to %d bytes (up to address "
                             "%d), not %d" % (address, max(_MAX_WRITE_END - address, 0),
                                              _MAX_WRITE_END, length))

    def send(self, id: int, command: int, payload: BytesLike) -> None:
        """Sends one command packet with this command byte and payload (0 to
        250 bytes). Input already waiting is dropped first."""
        self._send(id, command, payload, "command")

    def sync_write(self, address: int, parts: Mapping[int, BytesLike], *,
                   timeout_ms: Optional[int] = None) -> None:
        """Writes each servo's bytes at ``address`` with one packet, which no
        servo answers. ``parts`` maps servo IDs to data of one length; the
        first servo's ID goes out as the packet's ID.

        A packet for one servo is that servo's ordinary write, which it
        answers, so one servo gets ``write`` instead: the answer is awaited
        (within ``timeout_ms``) rather than left on the line, where the next
        call would take it for its own."""
        address = byte_arg(address, "address")
        items = parts_of(parts)
        if len(items) == 1:
            (servo, data), = items
            self.write(servo, address, data, timeout_ms=timeout_ms)
            return
        if len(items) > 0xFF:
            raise ValueError("one packet writes at most 255 servos")
        (first, first_data), rest = items[0], items[1:]
        self._check_write(address, len(first_data))
        payload = bytearray([first]) + first_data
        for servo, data in rest:
            payload.append(servo)
            payload += data
        payload += bytes([address, len(items)])
        if len(payload) > _MAX_SYNC_LENGTH:
            raise ValueError("a B3M synchronised write holds at most %d bytes of IDs and data "
                             "(each servo: its ID and its data), not %d: %d servos of %d bytes"
                             % (_MAX_SYNC_LENGTH - _SYNC_TAIL, len(payload) - _SYNC_TAIL,
                                len(items), len(first_data)))
        self._write_sync(bytes(payload), "address=0x%02X, servos %s"
                         % (address, ", ".join(str(servo) for servo, _ in items)))

    def timeout_estimate(self, count: int) -> int:
        """The milliseconds ``count`` bytes take on the line at the port's
        baud rate, ten bits a byte; 0 after a refused rate. Raises
        ``PortClosedError`` on a closed port."""
        count = integer_arg(count, 0, 0xFFFFFFFF, "count")
        return int(self._call("CalcTimeout", count, line=False))

