"""A scan of a range of IDs at one rate or several, in the background, with
its progress and a cancel: pings only, which read and change nothing.

Each ID at each rate ends one of three ways: it answered (found, with the
servo's own status byte from its reply), it answered wrongly (a reply came
but its checksum, header, ID or length was wrong, or it was cut short: two
servos on one ID, a servo at a rate close to the one asked, noise), or
nothing came (silent).
"""

from __future__ import annotations

import threading
import time
from typing import Any, Dict, List, Optional

from _servo_bus.status import flag_names

from .bus import Bus


def _servo_bits(byte: int) -> List[int]:
    return [bit for bit in range(8) if byte & (1 << bit)]


class Scan:
    def __init__(self, bus: Bus, ids: List[int], rates: List[int], timeout_ms: int,
                 started_by: str = "") -> None:
        self.bus = bus
        self.started_by = started_by
        self.ids = ids
        self.rates = rates
        self.timeout_ms = timeout_ms
        self.total = len(ids) * len(rates)
        self.done = 0
        self.found: List[Dict[str, Any]] = []
        self.wrong: List[Dict[str, Any]] = []
        self.error = ""
        self.started = time.time()
        self.finished: Optional[float] = None
        self._cancel = threading.Event()
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._run, name="servo-workbench scan", daemon=True)

    def start(self) -> "Scan":
        self._thread.start()
        return self

    def cancel(self) -> None:
        self._cancel.set()

    def wait(self, seconds: float) -> None:
        self._thread.join(seconds)

    @property
    def running(self) -> bool:
        return self._thread.is_alive()

    def _run(self) -> None:
        try:
            for rate in self.rates:
                for id in self.ids:
                    if self._cancel.is_set():
                        return
                    answer = self.bus.ping(id, rate, self.timeout_ms)
                    entry = {"id": id, "rate": rate, "status": "0x%04X" % answer.status,
                             "status_names": list(flag_names(answer.status)),
                             "servo_status": "0x%02X" % (answer.status & 0xFF),
                             "servo_status_bits": _servo_bits(answer.status & 0xFF)}
                    with self._lock:
                        if answer.answered:
                            self.found.append(entry)
                        elif not answer.silent:
                            entry.update(answer.as_json())
                            self.wrong.append(entry)
                        self.done += 1
        except Exception as error:  # the port went away or was closed: ServoError, NotOpen
            self.error = str(error)
        finally:
            self.finished = time.time()

    def report(self) -> Dict[str, Any]:
        with self._lock:
            return {"running": self.running, "cancelled": self._cancel.is_set(),
                    "done": self.done, "total": self.total, "found": list(self.found),
                    "wrong": list(self.wrong), "error": self.error,
                    "ids": [self.ids[0], self.ids[-1]], "rates": self.rates,
                    "timeout_ms": self.timeout_ms, "started": self.started,
                    "started_by": self.started_by, "hint": self._hint()}

    def _hint(self) -> str:
        """What a finished scan that found nothing suggests, as the bus
        tools say it."""
        if self.running or self.error or self.found or self._cancel.is_set():
            return ""
        rates = "%d baud" % self.rates[0] if len(self.rates) == 1 else "these rates"
        if any(entry.get("problem") in ("cut_short", "garbled", "checksum")
               for entry in self.wrong):
            return ("replies came garbled or cut short at %s: the servos may run at another "
                    "rate; scan again with the rates common, or all" % rates)
        if not self.wrong:
            return ("no servo answered at %s: check the protocol (RS or B3M), the rate (scan "
                    "with the rates common, or all), the power and the wiring, and the ID "
                    "range" % rates)
        return ""
