"""The one serial line the workbench drives, and the lock that makes every
request on it, from any browser tab or background job, one unit after the
other: never two transactions interleaved on the wire.

The line has the rate it was opened at. A scan may ask for another rate for
one ping; every other transaction first puts the line back to the open
rate, inside the same lock, so that a scan and a plot can share it.
"""

from __future__ import annotations

import threading
from typing import Any, Callable, Dict, Optional, Tuple

import dunmere
import kovent
from _servo_bus.status import StatusFlag

from . import arguments
from .call_log import CallLog

MODULES = {"rs": kovent, "b3m": dunmere}
TIMEOUT_MS = 100
# Reads of the whole memory go in pieces that both protocols carry in one
# packet (RS reads at most 180 bytes, B3M 247).
READ_PIECE = 128


class NotOpen(Exception):
    """No port is open, or it was closed."""


class Bus:
    def __init__(self, log: CallLog) -> None:
        self.log = log
        self._lock = threading.RLock()
        self._port: Any = None
        self.device = ""
        self.protocol = ""
        self.rate = 0
        self.lost = False

    # Opening and closing

    def open(self, device: str, protocol: str, rate: int) -> None:
        """Opens ``device``, closing the port that was open first. Raises the
        package's PortOpenError, which says why in words."""
        module = MODULES[protocol]
        with self._lock:
            self._close_locked()
            try:
                port = module.Port(device, rate, timeout_ms=TIMEOUT_MS)
            except module.PortOpenError as error:
                self.log.add("open %s %s at %d" % (protocol, device, rate), False, str(error))
                raise
            self._port, self.device, self.protocol, self.rate = port, device, protocol, rate
            self.lost = False
            self.log.add("open %s %s at %d" % (protocol, device, rate), True, "open")

    def close(self) -> None:
        with self._lock:
            if self._port is not None:
                self.log.add("close %s" % self.device, True, "closed")
            self._close_locked()

    def _close_locked(self) -> None:
        port, self._port = self._port, None
        if port is not None:
            port.close()

    def state(self) -> Dict[str, Any]:
        with self._lock:
            if self._port is None:
                return {"open": False}
            return {"open": True, "device": self.device, "protocol": self.protocol,
                    "rate": self.rate, "lost": self.lost or not self._port.active(),
                    "last_writable_address": arguments.WRITE_END[self.protocol] - 1,
                    "read_lengths": list(self._port._read_lengths),
                    "write_lengths": list(self._port._write_lengths)}

    # Transactions

    def run(self, call: str, action: Callable[[Any], Any], *, rate: Optional[int] = None,
            source: str = "user", describe: Callable[[Any], str] = str) -> Tuple[Any, StatusFlag]:
        """Runs ``action(port)`` alone on the line at ``rate`` (the open rate
        unless given), logs it and returns its result with the status word it
        left. A failure is logged and raised as the package raised it."""
        with self._lock:
            port = self._port
            if port is None:
                raise NotOpen("no port is open: open one first")
            wanted = self.rate if rate is None else rate
            try:
                if port.baudrate != wanted:
                    port.baudrate = wanted
                result = action(port)
            except kovent.ServoError as error:
                # One exception class across both modules: they share it.
                if error.flags & (StatusFlag.PortError | StatusFlag.NullHandle) or not port.active():
                    self.lost = True
                self.log.add(call, False, str(error), error.status, source)
                raise
            status = port.last_status
            self.log.add(call, True, describe(result), int(status), source)
            return result, status

    def ping(self, id: int, rate: int, timeout_ms: int) -> Tuple[bool, StatusFlag]:
        """Whether servo ``id`` answered at ``rate``, and the status word:
        a ping sends nothing that changes a servo."""
        answered, status = self.run("ping id=%d at %d" % (id, rate),
                                    lambda port: port.ping(id, timeout_ms=timeout_ms), rate=rate,
                                    source="scan",
                                    describe=lambda ok: "answered" if ok else "no answer")
        return answered, status

    def read(self, id: int, address: int, length: int, source: str = "user") -> bytes:
        """``length`` bytes of servo ``id``'s memory from ``address``, read in
        pieces one packet can carry."""
        data = b""
        while len(data) < length:
            at = address + len(data)
            size = min(READ_PIECE, length - len(data))
            piece, _ = self.run("read id=%d address=0x%02X length=%d" % (id, at, size),
                                lambda port: port.read(id, at, size), source=source,
                                describe=lambda got: got.hex(" ").upper() if len(got) <= 8
                                else "%d bytes" % len(got))
            data += piece
        return data

    def write(self, id: int, address: int, data: bytes) -> None:
        self.run("write id=%d address=0x%02X bytes=%s" % (id, address, data.hex(" ").upper()),
                 lambda port: port.write(id, address, data),
                 describe=lambda _: "written")
