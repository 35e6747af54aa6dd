"""Sampling of servo values for the live plot: a list of series (servo,
address, width, signed) read one after the other at the asked rate, on a
thread of its own, into a bounded buffer the page fetches from.

Only reads: a plot never writes. It stops, and says why, when the port is
closed or has gone. A tick that comes while the line is busy
(a scan, a long read from another tab) waits its turn; the times kept are
when each sample was read, so a late tick shows as a wider gap, not as a
wrong time.
"""

from __future__ import annotations

import collections
import threading
import time
from typing import Any, Dict, List, Optional

from _servo_bus.profile import Field
from _servo_bus.status import ServoError

from .bus import Bus, NotOpen

LONGEST = 20000  # samples kept: 100 seconds at 200 per second


class PortGone(Exception):
    """The port went away under the plot: sampling it further tells nothing."""


class Series:
    """A value to sample: bytes of a servo's memory, or a profile's field,
    whose samples are then in its unit."""

    def __init__(self, id: int, address: int, width: int, signed: bool,
                 field: Optional[Field] = None) -> None:
        self.id, self.address, self.width, self.signed = id, address, width, signed
        self.field = field

    def label(self) -> str:
        if self.field is not None:
            unit = " (%s)" % self.field.unit if self.field.unit else ""
            return "servo %d %s%s" % (self.id, self.field.name, unit)
        return "servo %d @0x%02X %s%d" % (self.id, self.address, "s" if self.signed else "u",
                                         self.width * 8)

    def value(self, data: bytes) -> Any:
        raw = int.from_bytes(data, "little", signed=self.signed)
        return raw if self.field is None else self.field.value_of(raw)

    def as_json(self) -> Dict[str, Any]:
        shown = {"id": self.id, "address": self.address, "width": self.width,
                 "signed": self.signed, "label": self.label()}
        if self.field is not None:
            shown.update(field=self.field.name, unit=self.field.unit)
        return shown


class Plot:
    def __init__(self, bus: Bus, series: List[Series], rate_hz: float, number: int = 1,
                 started_by: str = "") -> None:
        self.bus = bus
        self.series = series
        self.rate_hz = rate_hz
        # Tabs tell one plot from the next by its number.
        self.number = number
        self.started_by = started_by
        self.stopped_by: Optional[str] = None
        self.started = time.time()
        self._samples: "collections.deque[Dict[str, Any]]" = collections.deque(maxlen=LONGEST)
        self._next = 1
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self.failures = 0
        self.error = ""
        self._thread = threading.Thread(target=self._run, name="servo-workbench plot", daemon=True)

    def start(self) -> "Plot":
        self._thread.start()
        return self

    def stop(self, by: Optional[str] = None) -> None:
        if self.stopped_by is None and not self._stop.is_set():
            self.stopped_by = by
        self._stop.set()
        if self._thread.is_alive() and threading.current_thread() is not self._thread:
            self._thread.join(2)

    @property
    def running(self) -> bool:
        return self._thread.is_alive() and not self._stop.is_set()

    def _sample(self, series: Series) -> Optional[int]:
        try:
            data = self.bus.read(series.id, series.address, series.width, source="plot")
        except ServoError as error:
            self.failures += 1
            if self.bus.state().get("lost"):
                raise PortGone("the plot stopped: %s has gone (%s); the workbench opens it "
                               "again once it is back, and the plot starts again with Start"
                               % (self.bus.device, error)) from None
            return None
        return series.value(data)

    def _run(self) -> None:
        period = 1.0 / self.rate_hz
        origin = time.monotonic()
        tick = 0
        try:
            while not self._stop.is_set():
                values = [self._sample(series) for series in self.series]
                sample = {"t": time.monotonic() - origin, "values": values}
                with self._lock:
                    sample["seq"] = self._next
                    self._next += 1
                    self._samples.append(sample)
                tick += 1
                # Ticks on a fixed grid, so that the rate does not drift by the
                # reads' own time; a grid point already passed is skipped.
                due = origin + tick * period
                now = time.monotonic()
                if due < now:
                    tick = int((now - origin) / period) + 1
                    due = origin + tick * period
                self._stop.wait(due - now if due > now else 0)
        except PortGone as error:
            self.error = str(error)
            self._stop.set()
        except NotOpen as error:
            self.error = "the plot stopped: %s" % error
            self._stop.set()

    def summary(self) -> Dict[str, Any]:
        """What every tab shows of the plot, without its samples."""
        return {"number": self.number, "running": self.running, "rate_hz": self.rate_hz,
                "started": self.started, "started_by": self.started_by,
                "stopped_by": self.stopped_by, "series": [s.as_json() for s in self.series],
                "failures": self.failures, "error": self.error}

    def report(self, since: int) -> Dict[str, Any]:
        with self._lock:
            samples = [s for s in self._samples if s["seq"] > since]
        report = self.summary()
        report.update(samples=samples, last_seq=samples[-1]["seq"] if samples else since)
        return report
