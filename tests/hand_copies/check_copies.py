#!/usr/bin/python3
"""Checks the hand-kept copies of the libraries' C interface against it.

The public headers and each library's exports.txt are the interface. Beside
them live copies that no compiler sees: the core's own flag values, the
Python package's StatusFlag and its ctypes prototypes (_PROTOTYPES, and the
export names each module declares), and the C# example's StatusFlag. Each
copy must say what the headers say, or a host reads the wrong bit or pushes
the wrong arguments.

Usage: check_copies.py --source SOURCE_DIR
"""
import argparse
import ctypes
import importlib
import os
import re
import sys

sys.dont_write_bytecode = True  # the source tree stays as it was, with what it imports

# The export list's reader and the checks' tally, as the binaries' check has them.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "binaries"))
from check_binaries import Checker, read_exports  # noqa: E402

LIBRARIES = [
    # (folder, header, export prefix, Python module)
    ("kovent", "kovent.h", "RS", "kovent"),
    ("dunmere", "dunmere.h", "B3M", "dunmere"),
]
CLOCK = "GetQueryPerformanceCounter"

# The ctypes types a C parameter or result may be declared with. A byte
# buffer the library only reads may be passed as bytes (c_char_p) or as any
# buffer (c_void_p); one it writes must be a buffer.
CTYPES_OF = {
    "ComPort*": {ctypes.c_void_p},
    "const char*": {ctypes.c_char_p},
    "const uint8_t*": {ctypes.c_char_p, ctypes.c_void_p},
    "uint8_t*": {ctypes.c_void_p},
    "uint16_t*": {ctypes.POINTER(ctypes.c_uint16)},
    "int32_t*": {ctypes.POINTER(ctypes.c_int32)},
    "uint8_t": {ctypes.c_uint8},
    "uint16_t": {ctypes.c_uint16},
    "int32_t": {ctypes.c_int32},
    "uint32_t": {ctypes.c_uint32},
    "bool": {ctypes.c_bool},
    "double": {ctypes.c_double},
}


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def without_comments(text):
    return re.sub(r"/\*.*?\*/|//[^\n]*", " ", text, flags=re.S)


def enum_values(text, enum_pattern, member_prefix=""):
    """The members of the first enum whose head matches enum_pattern, as
    name -> value, with member_prefix taken off each name."""
    match = re.search(enum_pattern + r"[^{]*\{(.*?)\}", without_comments(text), re.S)
    if not match:
        return None
    out = {}
    for entry in match.group(1).split(","):
        entry = entry.strip()
        if not entry:
            continue
        name, _, value = (part.strip() for part in entry.partition("="))
        if name.startswith(member_prefix):
            name = name[len(member_prefix):]
        out[name] = int(value, 0)
    return out


def normal_type(text):
    """"const  uint8_t *" -> "const uint8_t*"."""
    text = re.sub(r"\s*\*\s*", "*", text.strip())
    return re.sub(r"\s+", " ", text)


def header_prototypes(text, api, call):
    """name -> (result type, [parameter types]) of every function the header
    declares with its export and calling-convention macros."""
    out = {}
    pattern = re.compile(r"\b%s\s+([\w\s\*]+?)\s*\b%s\s+(\w+)\s*\(([^)]*)\)\s*;" % (api, call))
    for result, name, params in pattern.findall(without_comments(text)):
        types = []
        for param in params.split(","):
            param = normal_type(param)
            if param in ("", "void"):
                continue
            # The last word is the parameter's name.
            types.append(normal_type(re.sub(r"\w+$", "", param)))
        out[name] = (normal_type(result), types)
    return out


def ctypes_name(t):
    return getattr(t, "__name__", repr(t))


def check_flags(c, where, copy, flags):
    """A copy of the status flags: the same names with the same values."""
    if not c.check(copy is not None, f"{where}: no StatusFlag found"):
        return
    for name, value in flags.items():
        if c.check(name in copy, f"{where}: StatusFlag {name} is missing"):
            c.check(copy[name] == value,
                    f"{where}: StatusFlag {name} is 0x{copy[name]:04X}, "
                    f"the headers say 0x{value:04X}")
    extra = sorted(set(copy) - set(flags))
    c.check(not extra, f"{where}: StatusFlag {', '.join(extra)} not in the headers")


def load_python(source):
    """The package's status and library modules, and its two library modules,
    imported from the source tree (nothing is loaded from a shared library)."""
    python = os.path.join(source, "python")
    sys.path.insert(0, python)
    try:
        status = importlib.import_module("_servo_bus.status")
        library = importlib.import_module("_servo_bus.library")
        modules = {name: importlib.import_module(name) for _, _, _, name in LIBRARIES}
    finally:
        sys.path.remove(python)
    return status, library, modules


def check_prototypes(c, library, header, prefix, module, exports, prototypes, declared):
    where = f"{library}/include/{header}"
    for name, size in exports.items():
        if not c.check(name in declared, f"{where}: {name} of exports.txt is not declared"):
            continue
        result, params = declared[name]
        c.check(len(params) * 4 == size,
                f"{where}: {name} takes {len(params)} arguments, exports.txt says {size} bytes")
        if name == CLOCK:
            continue  # declared by the loader itself, alike for both libraries
        short = name[len(prefix) + 1:]
        if not c.check(short in prototypes,
                       f"python/_servo_bus/library.py: _PROTOTYPES has no {short} for {name}"):
            continue
        restype, argtypes = prototypes[short]
        c.check(restype in CTYPES_OF.get(result, ()),
                f"python/_servo_bus/library.py: {short} returns {ctypes_name(restype)}, "
                f"{name} returns {result}")
        if not c.check(len(argtypes) == len(params),
                       f"python/_servo_bus/library.py: {short} has {len(argtypes)} argument "
                       f"types, {name} takes {len(params)} arguments"):
            continue
        for i, (argtype, param) in enumerate(zip(argtypes, params)):
            c.check(argtype in CTYPES_OF.get(param, ()),
                    f"python/_servo_bus/library.py: {short} argument {i + 1} is "
                    f"{ctypes_name(argtype)}, {name} takes {param}")
    names = set(module._KIND.names)
    wanted = {name[len(prefix) + 1:] for name in exports if name != CLOCK}
    c.check(names == wanted,
            f"python/{module.__name__}/__init__.py: declares {sorted(names - wanted)} beyond "
            f"exports.txt and lacks {sorted(wanted - names)}")
    return wanted


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    args = p.parse_args()
    source = args.source

    c = Checker()
    header_flags = {}
    for library, header, _, _ in LIBRARIES:
        header_flags[library] = enum_values(
            read(os.path.join(source, library, "include", header)), r"\benum\s+StatusFlag")
    flags = header_flags[LIBRARIES[0][0]]
    if not c.check(flags, f"{LIBRARIES[0][0]}/include/{LIBRARIES[0][1]}: no StatusFlag found"):
        flags = {}
    for library, header, _, _ in LIBRARIES[1:]:
        check_flags(c, f"{library}/include/{header}", header_flags[library], flags)
    check_flags(c, "core/status.h",
                enum_values(read(os.path.join(source, "core", "status.h")),
                            r"\benum\s+StatusFlag", member_prefix="k"), flags)
    check_flags(c, "examples/csharp/StatusFlag.cs",
                {name: value for name, value in (enum_values(
                    read(os.path.join(source, "examples", "csharp", "StatusFlag.cs")),
                    r"\benum\s+StatusFlag") or {}).items() if name != "None"}, flags)

    try:
        status, library_module, modules = load_python(source)
    except Exception as error:  # any fault of the package's own code
        c.check(False, f"python: the package does not import: {type(error).__name__}: {error}")
        print(f"{c.passed} passed, {len(c.failures)} failed")
        return 1
    check_flags(c, "python/_servo_bus/status.py",
                {flag.name: int(flag) for flag in status.StatusFlag.__members__.values()}, flags)

    prototypes = library_module._PROTOTYPES
    used = set()
    for library, header, prefix, module in LIBRARIES:
        text = read(os.path.join(source, library, "include", header))
        api = library.upper() + "_API"
        call = library.upper() + "_CALL"
        used |= check_prototypes(c, library, header, prefix, modules[module],
                                 read_exports(source, library), prototypes,
                                 header_prototypes(text, api, call))
    extra = sorted(set(prototypes) - used)
    c.check(not extra, f"python/_servo_bus/library.py: _PROTOTYPES has {extra}, "
                       "which no exports.txt lists")

    print(f"{c.passed} passed, {len(c.failures)} failed")
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
