"""What a restore would change: each difference between a servo's memory
and a saved one, and which of them are written. As the bus tools' restore
decides it: with a profile only its writable fields are written, each field
whole (a servo may take a word only as one write), and never the servo's ID
or rate, which would move it off the line the restore talks on; without
one, every byte up to the last address a write reaches."""

from __future__ import annotations

from typing import Any, Dict, List, Optional, Tuple

from _servo_bus.profile import Field, Profile

from .loaded_profile import reading
from .memory_file import SavedMemory

# The most bytes written at once: one packet of either protocol carries
# them. A longer run is listed as one difference, as the bus tools list it,
# and written in pieces.
LONGEST_WRITE = 64


def _field_at(profile: Optional[Profile], address: int) -> Optional[Field]:
    if profile is None:
        return None
    return next((f for f in profile.fields if f.address <= address < f.end), None)


def _kept_because(profile: Optional[Profile], write_end: int, address: int) -> str:
    """Why a byte that differs is not written; "" when it is."""
    if address >= write_end:
        return "past the last address a write reaches"
    if profile is None:
        return ""
    field = _field_at(profile, address)
    if field is None:
        return "in no field of the profile"
    if not field.writable:
        return "read-only"
    if field.role == "id":
        return "the servo's ID: changing it moves the servo off this line"
    if field.role == "rate":
        return "the servo's rate: changing it moves the servo off this line"
    return ""


def plan(saved: SavedMemory, now: bytes, profile: Optional[Profile],
         write_end: int) -> Tuple[List[Dict[str, Any]], List[Tuple[int, bytes]]]:
    """The differences, for the page to show, and the writes: (address,
    bytes) runs."""
    wanted = [saved.bytes[a] if saved.bytes[a] is not None else now[a] for a in range(len(now))]
    differences: List[Dict[str, Any]] = []
    writes: List[Tuple[int, bytes]] = []
    address = 0
    while address < len(now):
        if wanted[address] == now[address]:
            address += 1
            continue
        kept = _kept_because(profile, write_end, address)
        field = _field_at(profile, address)
        if field is not None:
            start, end = field.address, field.end
        else:
            start, end = address, address + 1
            while (end < len(now) and wanted[end] != now[end]
                   and _field_at(profile, end) is None
                   and _kept_because(profile, write_end, end) == kept):
                end += 1
        before, after = bytes(now[start:end]), bytes(wanted[start:end])
        difference = {"address": start, "length": end - start, "now": list(before),
                      "saved": list(after), "written": not kept, "kept_because": kept}
        if field is not None:
            difference.update(field=field.name, now_text=reading(field, before)["text"],
                              saved_text=reading(field, after)["text"])
        differences.append(difference)
        if not kept:
            writes += [(at, after[at - start:at - start + LONGEST_WRITE])
                       for at in range(start, end, LONGEST_WRITE)]
        address = end
    return differences, writes
