"""The one serial line the workbench drives, and the lock that makes every
request on it, from any browser tab or background job, one unit after the
other: never two transactions interleaved on the wire.

The line has the rate it was opened at. A scan may ask for another rate for
one ping; every other transaction first puts the line back to the open
rate, inside the same lock, so that a scan and a plot can share it.

A device that goes away (unplugged, its bus stopped) is closed at once: on
Linux a USB adapter plugged back in while its old device is still held open
comes back under another name (ttyUSB1 for ttyUSB0). The bus remembers what
was open, and ``reopen`` opens it again under the same name, as the
reopener does by itself once the device is back.
"""

from __future__ import annotations

import threading
import time
from typing import Any, Callable, Dict, Optional, Tuple

import dunmere
import kovent
from _servo_bus.status import StatusFlag

from . import arguments
from .call_log import CallLog
from .ping_answer import PingAnswer, ping

MODULES = {"rs": kovent, "b3m": dunmere}
TIMEOUT_MS = 100
# Reads of the whole memory go in pieces that both protocols carry in one
# packet (RS reads at most 180 bytes, B3M 247).
READ_PIECE = 128


def _ping_result(answer: PingAnswer) -> str:
    if answer.answered:
        return "answered"
    return "answered wrongly: " + answer.problem_text() if answer.problem else "no answer"


class NotOpen(Exception):
    """No port is open, or it was closed, or its device has gone."""


def gone_text(device: str) -> str:
    return ("%s has gone (unplugged, or its bus stopped): the workbench opens it again by "
            "itself once it is back under the same name" % device)


class Bus:
    def __init__(self, log: CallLog) -> None:
        self.log = log
        self._lock = threading.RLock()
        self._port: Any = None
        self.device = ""
        self.protocol = ""
        self.rate = 0
        # The device has gone while open: the port is closed, and the bus
        # waits to open the same device again.
        self.lost = False
        self.lost_at: Optional[float] = None
        self.reopened_at: Optional[float] = None
        # Why the last try to open it again failed, in the package's words.
        self.reopen_error = ""

    # Opening and closing

    def open(self, device: str, protocol: str, rate: int) -> None:
        """Opens ``device``, closing the port that was open first. Raises the
        package's PortOpenError, which says why in words."""
        module = MODULES[protocol]
        with self._lock:
            self._close_locked()
            # Kept even when the open fails: Reopen then tries it again.
            self.device, self.protocol, self.rate = device, protocol, rate
            self.lost, self.lost_at, self.reopened_at, self.reopen_error = False, None, None, ""
            try:
                port = module.Port(device, rate, timeout_ms=TIMEOUT_MS)
            except module.PortOpenError as error:
                self.log.add("open %s %s at %d" % (protocol, device, rate), False, str(error))
                raise
            self._port = port
            self.log.add("open %s %s at %d" % (protocol, device, rate), True, "open")

    def reopen(self, source: str = "user") -> bool:
        """Opens the device that was open last, at its protocol and rate,
        whether it went away or was closed. Whether it opened; the reason it
        did not is in ``reopen_error``. Raises NotOpen when nothing was ever
        open."""
        with self._lock:
            if not self.device:
                raise NotOpen("no port was open: open one first")
            if source != "user" and not self.lost:
                return False  # closed or opened meanwhile: nothing to wait for
            module = MODULES[self.protocol]
            self._close_locked()
            try:
                port = module.Port(self.device, self.rate, timeout_ms=TIMEOUT_MS)
            except module.PortOpenError as error:
                self.reopen_error = str(error)
                if source == "user":
                    self.log.add("reopen %s %s at %d" % (self.protocol, self.device, self.rate),
                                 False, self.reopen_error)
                return False
            self._port, self.lost, self.reopen_error = port, False, ""
            self.reopened_at = time.time()
            self.log.add("reopen %s %s at %d" % (self.protocol, self.device, self.rate), True,
                         "open again" if source == "user" else "back, opened again by itself")
            return True

    def check(self) -> bool:
        """Whether the device is still there; a device that has gone is
        closed and marked lost. Nothing goes on the wire."""
        with self._lock:
            if self._port is not None and not self._port.active():
                self._mark_lost_locked()
            return not self.lost

    def _mark_lost_locked(self) -> None:
        if not self.lost:
            self.lost, self.lost_at = True, time.time()
            self.log.add("lost %s" % self.device, False, gone_text(self.device))
        self._close_locked()

    def close(self) -> None:
        with self._lock:
            if self._port is not None or self.lost:
                self.log.add("close %s" % self.device, True, "closed")
            self._close_locked()
            # Closed by the user: nothing to wait for and open again.
            self.lost = False

    def _close_locked(self) -> None:
        port, self._port = self._port, None
        if port is not None:
            port.close()

    def state(self) -> Dict[str, Any]:
        """The port as the page shows it. A lost port still counts as open
        (the user did not close it): ``lost`` says it has gone, ``lost_text``
        why in words, and the workbench opens it again once it is back."""
        with self._lock:
            if self._port is not None and not self._port.active():
                self._mark_lost_locked()
            if self._port is None and not self.lost:
                return {"open": False, "last": self._last()}
            kind = MODULES[self.protocol].Port
            state = {"open": True, "device": self.device, "protocol": self.protocol,
                     "rate": self.rate, "lost": self.lost,
                     "last_writable_address": arguments.WRITE_END[self.protocol] - 1,
                     "read_lengths": list(kind._read_lengths),
                     "write_lengths": list(kind._write_lengths),
                     "reopened_at": self.reopened_at}
            if self.lost:
                state.update(lost_at=self.lost_at, lost_text=gone_text(self.device),
                             reopen_error=self.reopen_error)
            return state

    def _last(self) -> Optional[Dict[str, Any]]:
        # What the Reopen button opens.
        if not self.device:
            return None
        return {"device": self.device, "protocol": self.protocol, "rate": self.rate}

    # Transactions

    def run(self, call: str, action: Callable[[Any], Any], *, rate: Optional[int] = None,
            source: str = "user", describe: Callable[[Any], str] = str) -> Tuple[Any, StatusFlag]:
        """Runs ``action(port)`` alone on the line at ``rate`` (the open rate
        unless given), logs it and returns its result with the status word it
        left. A failure is logged and raised as the package raised it."""
        with self._lock:
            port = self._port
            if port is None:
                if self.lost:
                    raise NotOpen(gone_text(self.device))
                raise NotOpen("no port is open: open one first")
            wanted = self.rate if rate is None else rate
            try:
                if port.baudrate != wanted:
                    port.baudrate = wanted
                result = action(port)
            except kovent.ServoError as error:
                # One exception class across both modules: they share it.
                self.log.add(call, False, str(error), error.status, source)
                if not port.active():
                    self._mark_lost_locked()
                raise
            status = port.last_status
            self.log.add(call, True, describe(result), int(status), source)
            return result, status

    def ping(self, id: int, rate: int, timeout_ms: int) -> PingAnswer:
        """How servo ``id`` answered at ``rate``: a ping sends nothing that
        changes a servo."""
        answer, _ = self.run("ping id=%d at %d" % (id, rate),
                             lambda port: ping(port, self.protocol, id, timeout_ms), rate=rate,
                             source="scan", describe=_ping_result)
        return answer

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
