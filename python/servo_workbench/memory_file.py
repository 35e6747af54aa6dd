"""A servo's saved memory, in the file the bus tools' ``save`` writes and
``restore`` reads: JSON with the protocol, ID, rate and time it was read
at, and the bytes in rows of 16 in hex, keyed by their first address. A
file may hold only the rows a user wants back."""

from __future__ import annotations

import re
import time
from typing import Any, Dict, List, Optional

from _servo_bus import numbers

from .arguments import MEMORY_SIZE, BadRequest

FORMAT = "servo-memory"
VERSION = 1
ROW = 16
_BYTE = re.compile(r"[0-9A-Fa-f]{1,2}", re.ASCII)


class SavedMemory:
    def __init__(self, protocol: str, id: int, baud: int, when: str,
                 data: List[Optional[int]]) -> None:
        self.protocol, self.id, self.baud, self.time = protocol, id, baud, when
        self.bytes = data  # MEMORY_SIZE entries: a byte, or None where the file has none

    def as_json(self) -> Dict[str, Any]:
        rows = {}
        for row in range(0, MEMORY_SIZE, ROW):
            present = [b for b in self.bytes[row:row + ROW] if b is not None]
            if present:
                rows["0x%02X" % row] = " ".join("%02X" % b for b in present)
        return {"format": FORMAT, "version": VERSION, "protocol": self.protocol, "id": self.id,
                "baud": self.baud, "time": self.time, "memory": rows}


def saved_now(protocol: str, id: int, baud: int, data: bytes) -> SavedMemory:
    return SavedMemory(protocol, id, baud, time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()),
                       list(data))


def _whole(value: Any, low: int, high: int) -> bool:
    return isinstance(value, int) and not isinstance(value, bool) and low <= value <= high


def parse(document: Any, name: str) -> SavedMemory:
    """The saved memory a file holds; BadRequest, naming the file, for
    anything else."""
    def bad(why: str) -> BadRequest:
        return BadRequest("%s: %s" % (name or "the file", why))

    if not isinstance(document, dict) or document.get("format") != FORMAT:
        raise bad('not a saved servo memory (its "format" is not "%s")' % FORMAT)
    if not _whole(document.get("version"), VERSION, VERSION):
        raise bad("a saved memory of a version this workbench does not know")
    protocol = document.get("protocol")
    if protocol not in ("rs", "b3m"):
        raise bad('"protocol" must be "rs" or "b3m"')
    if not _whole(document.get("id"), 0, 254):
        raise bad('"id" must be a servo ID from 0 to 254')
    if not _whole(document.get("baud"), 1, 0x7FFFFFFF):
        raise bad('"baud" must be a rate in baud')
    when = document.get("time", "")
    rows = document.get("memory")
    if not isinstance(rows, dict):
        raise bad('"memory" must map addresses to rows of hex bytes')
    data: List[Optional[int]] = [None] * MEMORY_SIZE
    for key, row in rows.items():
        start = numbers.whole(key)
        if start is None or start >= MEMORY_SIZE:
            raise bad('the row key "%s" is no address from 0x00 to 0xFF' % key)
        if not isinstance(row, str):
            raise bad("row %s must be a string of hex bytes" % key)
        address = start
        # Bytes are parted by spaces alone, as the bus tools read them: a tab
        # or a no-break space is no separator there, and so none here.
        for word in (word for word in row.split(" ") if word):
            if not _BYTE.fullmatch(word):
                raise bad('row %s: "%s" is no hex byte' % (key, word))
            if address >= MEMORY_SIZE:
                raise bad("row %s runs past address 0xFF" % key)
            if data[address] is not None:
                raise bad("address 0x%02X is given twice" % address)
            data[address] = int(word, 16)
            address += 1
    return SavedMemory(protocol, document["id"], document["baud"],
                       when if isinstance(when, str) else "", data)
