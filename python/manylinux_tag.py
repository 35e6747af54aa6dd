"""The manylinux tag a set of Linux ELF files meets (PEP 600): the lowest
glibc level at or above every GLIBC_ version they ask, provided that they
name only libraries every such system has and ask no more of libstdc++ and
libgcc_s than the reference system of that level ships. pip checks only the
glibc part on the machine it installs on, so the rest has to be true by
construction; a file that fails it leaves the wheel tagged plain
linux_<machine>, which pip installs only when told to.
"""

from __future__ import annotations

from typing import Dict, Iterable, Optional, Set, Tuple

from elf_needs import needs

# The libraries a manylinux system provides, outside the wheel.
SYSTEM_LIBRARIES = {"libc.so.6", "libm.so.6", "libdl.so.2", "librt.so.1", "libpthread.so.0",
                    "libgcc_s.so.1", "libstdc++.so.6", "ld-linux-x86-64.so.2",
                    "ld-linux-aarch64.so.1"}

# glibc level: the newest GLIBCXX_, CXXABI_ and GCC_ versions that the
# compiler runtime of the level's reference system exports.
LEVELS: Dict[Tuple[int, int], Dict[str, Tuple[int, ...]]] = {
    (2, 17): {"GLIBCXX": (3, 4, 19), "CXXABI": (1, 3, 7), "GCC": (4, 8, 0)},
    (2, 28): {"GLIBCXX": (3, 4, 25), "CXXABI": (1, 3, 11), "GCC": (7, 0, 0)},
    (2, 34): {"GLIBCXX": (3, 4, 29), "CXXABI": (1, 3, 13), "GCC": (7, 0, 0)},
}


def _version(name: str) -> Tuple[str, Tuple[int, ...]]:
    family, _, number = name.partition("_")
    try:
        return family, tuple(int(part) for part in number.split("."))
    except ValueError:
        return family, ()


def newest_asked(files: Iterable[bytes], carried: Set[str]) -> Optional[Dict[str, Tuple[int, ...]]]:
    """The newest version of each family the files ask, or None when one of
    them names a library that is neither the system's nor carried beside it."""
    newest: Dict[str, Tuple[int, ...]] = {}
    for data in files:
        libraries, versions = needs(data)
        if libraries - SYSTEM_LIBRARIES - carried:
            return None
        for library, asked in versions.items():
            if library in carried:
                continue
            for name in asked:
                family, number = _version(name)
                if number and number > newest.get(family, ()):
                    newest[family] = number
    return newest


def platform_tag(files: Iterable[bytes], carried: Set[str], machine: str) -> str:
    newest = newest_asked(files, carried)
    if newest is not None:
        glibc = newest.get("GLIBC", (2, 17))
        for level in sorted(LEVELS):
            bounds = LEVELS[level]
            if level >= glibc[:2] and all(newest.get(family, ()) <= bound
                                          for family, bound in bounds.items()):
                return "manylinux_%d_%d_%s" % (level + (machine,))
    return "linux_%s" % machine
