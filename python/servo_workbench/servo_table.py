"""The servo table: chosen fields of many servos at once, each servo's
values or why it gave none. One read per servo covers every chosen field,
with a short wait of its own, so that a servo that has gone costs the table
only that wait and the others still show."""

from __future__ import annotations

from typing import Any, Dict, List

from _servo_bus.profile import Field
from _servo_bus.status import ServoError

from .bus import READ_PIECE, Bus
from .loaded_profile import reading

# Long enough for a reply at the slowest usual rate, short against the
# table's refresh.
TIMEOUT_MS = 40


def read_table(bus: Bus, ids: List[int], fields: List[Field],
               timeout_ms: int = TIMEOUT_MS) -> List[Dict[str, Any]]:
    start = min(field.address for field in fields)
    end = max(field.end for field in fields)
    spans = [(start, end)] if end - start <= READ_PIECE else [(f.address, f.end) for f in fields]
    rows = {id: {"id": id, "fields": {}, "error": ""} for id in ids}
    for first, last in spans:
        results, _ = bus.run("read_many ids=%s address=0x%02X length=%d"
                             % (",".join(map(str, ids)), first, last - first),
                             lambda port: port.read_many(ids, first, last - first,
                                                         timeout_ms=timeout_ms),
                             source="table", describe=lambda got: "%d of %d answered" % (
                                 sum(not isinstance(r, ServoError) for r in got.values()),
                                 len(got)))
        for id, result in results.items():
            row = rows[id]
            if isinstance(result, ServoError):
                row["error"] = row["error"] or str(result)
                row["status_names"] = list(result.names)
                continue
            for field in fields:
                if first <= field.address and field.end <= last:
                    row["fields"][field.name] = reading(
                        field, result[field.address - first:field.end - first])
    return [rows[id] for id in ids]
