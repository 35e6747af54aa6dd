"""The log of the calls the workbench made on the line: when, what, how it
ended and the status word in names. The page shows it.

Each source keeps its own last entries, so that a plot sampling many times a
second, the servo table refreshed live, or a scan of every ID, cannot push the user's own reads and writes
out of the log."""

from __future__ import annotations

import collections
import threading
import time
from typing import Any, Dict, List

from _servo_bus.status import flag_names

LONGEST = {"user": 1000, "scan": 1000, "plot": 300, "table": 300}


class CallLog:
    def __init__(self) -> None:
        self._entries = {source: collections.deque(maxlen=longest)
                         for source, longest in LONGEST.items()}
        self._lock = threading.Lock()
        self._next = 1

    def add(self, call: str, ok: bool, result: str, status: int = 0, source: str = "user") -> None:
        entry = {"time": time.time(), "call": call, "ok": ok, "result": result,
                 "status": "0x%04X" % status, "status_names": list(flag_names(status)),
                 "servo_status": "0x%02X" % (status & 0xFF), "source": source}
        with self._lock:
            entry["seq"] = self._next
            self._next += 1
            self._entries[source].append(entry)

    def since(self, seq: int) -> List[Dict[str, Any]]:
        with self._lock:
            found = [entry for entries in self._entries.values() for entry in entries
                     if entry["seq"] > seq]
        return sorted(found, key=lambda entry: entry["seq"])
