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
open); ``StatusFlag`` names the bits of the status word; ``list_ports()``
names the machine's serial ports.
"""

from __future__ import annotations

import os
from typing import Mapping, Optional

from _servo_bus.library import Library, LibraryKind, LibraryNotFoundError, PathLike
from _servo_bus.open_failure import PortOpenError
from _servo_bus.ports import PortInfo, list_ports
from _servo_bus.port import DEFAULT_TIMEOUT_MS, BytesLike, byte_arg, parts_of
from _servo_bus.port import Port as _Port
from _servo_bus.status import PortClosedError, ServoError, ServoTimeout, StatusFlag, describe

__all__ = ["Port", "StatusFlag", "ServoError", "ServoTimeout", "PortClosedError", "PortOpenError",
           "LibraryNotFoundError", "Library",
           "load_library", "describe", "list_ports", "PortInfo", "DEFAULT_TIMEOUT_MS", "ENV_VAR",
           "__version__"]

# The package's version, as pyproject.toml gives it.
__version__ = "1.0.0"

ENV_VAR = "KOVENT_LIBRARY"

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

    Lengths: ``read`` 1 to 180 bytes, ``write`` 1 to 177 (what one packet
    holds), ``send`` payloads 3 to 180, ``sync_write`` 180 bytes of packet
    payload in all.

    """ + (_Port.__doc__ or "\n\n").split("\n", 2)[2].lstrip()  # None under -OO

    _kind = _KIND
    _read_lengths = (1, 180)
    _write_lengths = (1, 177)
    _payload_lengths = (3, 180)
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
        if 3 + len(items) * (length + 1) > 180:
            raise ValueError("an RS multi-servo write holds at most 177 bytes of IDs and data "
                             "(each servo: its ID and its data), not %d: %d servos of %d bytes"
                             % (len(items) * (length + 1), len(items), length))
        self._check_write(address, length)
        payload = bytearray([address, length + 1, len(items)])
        for servo, data in items:
            payload.append(servo)
            payload += data
        self._write_sync(bytes(payload), "address=0x%02X, servos %s"
                         % (address, ", ".join(str(servo) for servo, _ in items)))

