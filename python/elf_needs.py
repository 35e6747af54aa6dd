"""What an ELF file needs of the system it runs on: the libraries it names
(DT_NEEDED) and the symbol versions it asks of each (the .gnu.version_r
section), read straight from the file so that the wheel's tag follows from
what was actually linked, with no tool of the build machine in between.

Only 64-bit little-endian files are read: those are the Linux wheels'
machines (x86-64 and aarch64).
"""

from __future__ import annotations

import struct
from typing import Dict, List, Set, Tuple

SHT_DYNAMIC = 6
SHT_GNU_VERNEED = 0x6FFFFFFE
DT_NEEDED = 1
MACHINES = {62: "x86_64", 183: "aarch64"}


class NotElf(ValueError):
    pass


def _sections(data: bytes) -> List[Tuple[int, int, int, int]]:
    """(type, offset, size, link) of each section."""
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise NotElf("not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum = struct.unpack_from("<HH", data, 0x3A)
    sections = []
    for index in range(shnum):
        base = shoff + index * shentsize
        kind, = struct.unpack_from("<I", data, base + 4)
        offset, size, link = struct.unpack_from("<QQI", data, base + 0x18)
        sections.append((kind, offset, size, link))
    return sections


def _string(data: bytes, table_offset: int, at: int) -> str:
    start = table_offset + at
    return data[start:data.index(b"\0", start)].decode("ascii")


def machine(data: bytes) -> str:
    _sections(data)
    code, = struct.unpack_from("<H", data, 18)
    return MACHINES.get(code, "machine %d" % code)


def needs(data: bytes) -> Tuple[Set[str], Dict[str, Set[str]]]:
    """The libraries the file names, and by library the versions it asks."""
    sections = _sections(data)
    libraries: Set[str] = set()
    versions: Dict[str, Set[str]] = {}
    for kind, offset, size, link in sections:
        strings = sections[link][1]
        if kind == SHT_DYNAMIC:
            for at in range(offset, offset + size, 16):
                tag, value = struct.unpack_from("<qQ", data, at)
                if tag == DT_NEEDED:
                    libraries.add(_string(data, strings, value))
        elif kind == SHT_GNU_VERNEED:
            entry = offset
            while True:
                _, count, file_name, aux, following = struct.unpack_from("<HHIII", data, entry)
                asked = versions.setdefault(_string(data, strings, file_name), set())
                item = entry + aux
                for _ in range(count):
                    name, item_next = struct.unpack_from("<II", data, item + 8)
                    asked.add(_string(data, strings, name))
                    item += item_next
                if not following:
                    break
                entry += following
    return libraries, versions
