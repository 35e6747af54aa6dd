"""RS-series command servos through the kovent library.

    import kovent
    with kovent.Port("/dev/ttyUSB0", 115200) as port:
        port.write_word(1, 0x30, 900)
        print(port.read_word(1, 0x30))

The library is loaded from the ``library=`` path given to ``Port`` or
``load_library``, else from the file named by ``KOVENT_LIBRARY``, else from
this package's folder (where a wheel puts it), else from the system's search
path.

``Port`` is the reference: ``help(kovent.Port)``. Failures raise
``ServoError`` (``ServoTimeout`` when the reply did not come in time,
``PortClosedError`` on a closed port, ``PortOpenError`` when a port does not
open, ``PortLostError`` when the device has gone); ``StatusFlag`` names the
bits of the status word; ``list_ports()`` names the machine's serial ports.
``RATES`` holds the RS rates: ``RATES.default`` (what ``Port`` opens at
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
from _servo_bus.port import DEFAULT_TIMEOUT_MS, BytesLike, byte_arg, parts_of
from _servo_bus.port import Port as _Port
from _servo_bus.profile import Field, Profile, ProfileError
from _servo_bus.rates import RS as RATES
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

ENV_VAR = "KOVENT_LIBRARY"

# kovent.h's RS_MAX_READ_LENGTH, RS_MAX_WRITE_LENGTH and RS_MAX_PAYLOAD_LENGTH,
# copied on purpose: the package loads a built library and has no header to
# read. tests/python/test_limits.py holds them to the header.
_MAX_READ_LENGTH = 180
_MAX_WRITE_LENGTH = 177
_MAX_PAYLOAD_LENGTH = 180
# A packet's payload begins with the address, length and count bytes.
_ACCESS_FIELDS = 3

_KIND = LibraryKind(
    stem="kovent", prefix="RS",
    names=("OpenPort", "ClosePort", "ChangeBaudrate", "Active", "TxPacket", "RxPacket",
           "ReadBlockData", "ReadWordData", "ReadByteData", "WriteBlockData", "WriteWordData",
           "WriteByteData", "Ping", "WriteSyncData"),
    windows_bits=(64, 32), env_var=ENV_VAR, package_dir=os.path.dirname(os.path.abspath(__file__)))


def load_library(path: Optional[PathLike] = None) -> Library:
    """Loads the kovent library (once per file) and returns it; its ``path``
    says where it came from. Raises ``LibraryNotFoundError``, listing every
    place tried, when there is none."""
    return _KIND.load(path)


class Port(_Port):
    __doc__ = """A serial line of RS servos (the library's ``RS_*`` calls).

    Lengths: ``read`` 1 to %d bytes, ``write`` 1 to %d (what one packet
    holds), ``send`` payloads %d to %d, ``sync_write`` %d bytes of packet
    payload in all.

    """ % (_MAX_READ_LENGTH, _MAX_WRITE_LENGTH, _ACCESS_FIELDS, _MAX_PAYLOAD_LENGTH,
           _MAX_PAYLOAD_LENGTH) + (_Port.__doc__ or "\n\n").split("\n", 2)[2].lstrip()  # None under -OO

    _kind = _KIND
    _rates = RATES
    _read_lengths = (1, _MAX_READ_LENGTH)
    _write_lengths = (1, _MAX_WRITE_LENGTH)
    _payload_lengths = (_ACCESS_FIELDS, _MAX_PAYLOAD_LENGTH)
    _shortest_reply = 6

    def send(self, id: int, flag: int, payload: BytesLike) -> None:
        """Sends one command packet with this flag byte and payload (3 to 180
        bytes: address, length, count, data). Input already waiting is
        dropped first."""
        self._send(id, flag, payload, "flag")

    def sync_write(self, address: int, parts: Mapping[int, BytesLike]) -> None:
        """Writes each servo's bytes at ``address`` with one packet, which no
        servo answers. ``parts`` maps servo IDs to data of one length."""
        address = byte_arg(address, "address")
        items = parts_of(parts)
        length = len(items[0][1])
        if length + 1 > 0xFF:
            raise ValueError("one servo's part cannot pass 254 data bytes, not %d" % length)
        if _ACCESS_FIELDS + len(items) * (length + 1) > _MAX_PAYLOAD_LENGTH:
            raise ValueError("an RS synchronised write holds at most %d bytes of IDs and data "
                             "(each servo: its ID and its data), not %d: %d servos of %d bytes"
                             % (_MAX_PAYLOAD_LENGTH - _ACCESS_FIELDS, len(items) * (length + 1),
                                len(items), length))
        self._check_write(address, length)
        payload = bytearray([address, length + 1, len(items)])
        for servo, data in items:
            payload.append(servo)
            payload += data
        self._write_sync(bytes(payload), "address=0x%02X, servos %s"
                         % (address, ", ".join(str(servo) for servo, _ in items)))

