"""The watch on the open port: a device that goes away while nobody uses
the line is noticed within a period, and once a device is back under the
same name it is opened again, at the protocol and rate it had, by itself.

Only opens: nothing goes on the wire, so nothing is written to a servo. A
plot that the loss stopped stays stopped; the page says so, and Start
starts it again.
"""

from __future__ import annotations

import threading

from .bus import Bus

PERIOD_SECONDS = 0.5


class Reopener:
    def __init__(self, bus: Bus, period: float = PERIOD_SECONDS) -> None:
        self.bus = bus
        self.period = period
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, name="servo-workbench reopen",
                                        daemon=True)

    def start(self) -> "Reopener":
        self._thread.start()
        return self

    def stop(self) -> None:
        self._stop.set()
        if self._thread.is_alive():
            self._thread.join(2)

    def _run(self) -> None:
        while not self._stop.wait(self.period):
            try:
                if not self.bus.check():
                    self.bus.reopen(source="reopen")
            except Exception as error:  # the watch must outlive any one failure
                self.bus.reopen_error = str(error)
