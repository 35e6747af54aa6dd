"""Who drives the line: each page names itself with a random tab name in
the X-Workbench-Tab header, so that the workbench can say which tab started
the scan or the plot, and every other tab can show that another one is
driving the line. A name is a label, not a proof: the token is the proof.
"""

from __future__ import annotations

import re
import threading
import time
from typing import Any, Dict, Mapping, NamedTuple, Optional

TAB_HEADER = "X-Workbench-Tab"
_TAB = re.compile(r"[A-Za-z0-9_-]{1,32}")


class Client(NamedTuple):
    tab: str  # the page's own name for itself, or "" for a client that gives none


def client_of(headers: Mapping[str, str]) -> Client:
    offered = headers.get(TAB_HEADER) or ""
    return Client(offered if _TAB.fullmatch(offered) else "")


class Activity:
    """The last thing a tab did on the line, and when."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._last: Optional[Dict[str, Any]] = None

    def note(self, client: Client, what: str) -> None:
        with self._lock:
            self._last = {"tab": client.tab, "what": what, "time": time.time(),
                          "monotonic": time.monotonic()}

    def last(self) -> Optional[Dict[str, Any]]:
        """With its age in seconds, as the workbench's clock has it: a tab
        on another machine need not share the clock."""
        with self._lock:
            if self._last is None:
                return None
            last = dict(self._last)
        last["age_s"] = round(time.monotonic() - last.pop("monotonic"), 3)
        return last
