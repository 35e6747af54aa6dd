#!/usr/bin/python3
"""Checks the shipped binaries in a dist folder against each library's export list.

Windows DLLs: machine type, imports (KERNEL32 and the C runtime only), exports
(plain names; on i386 also the decorated stdcall names, both at one address),
the version resource, and the import library beside each DLL.
Linux shared objects: the machine, the SONAME (the major version) with the
two links beside the library, and the dynamic symbols they define, which are
exactly the exports. With --tools, the bus tools beside them: the machine,
the library they load by its SONAME, found beside them.

Usage: check_binaries.py --source SOURCE_DIR --dist DIST_DIR
                         (--windows | --linux [--machine NAME] [--tools] [--program FILE...])
"""
import argparse
import os
import subprocess
import sys

# (file, library folder, machine, decorated names)
DLLS = [
    ("kovent_x64.dll", "kovent", 0x8664, False),
    ("kovent_x32.dll", "kovent", 0x014C, True),
    ("dunmere_x64.dll", "dunmere", 0x8664, False),
]
SHARED_OBJECTS = [("libkovent.so", "kovent"), ("libdunmere.so", "dunmere")]
TOOLS = [("rs-bus", "libkovent.so"), ("b3m-bus", "libdunmere.so")]
ALLOWED_IMPORTS = {"kernel32.dll", "msvcrt.dll"}


class Release:
    """The version every binary states, as the build gives it: the project's
    four numbers and the version resource's spelling of them ("1.00")."""

    def __init__(self, version, resource_text):
        self.numbers = tuple(int(part) for part in version.split("."))
        self.so_major = str(self.numbers[0])
        self.so_version = ".".join(str(n) for n in self.numbers[:3])
        self.strings = {"FileVersion": resource_text, "ProductVersion": resource_text}


def read_exports(source, library):
    """The export list: name -> argument bytes on i386."""
    out = {}
    with open(os.path.join(source, library, "exports.txt")) as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, size = line.split()
                out[name] = int(size)
    return out


class Checker:
    def __init__(self):
        self.failures = []
        self.passed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failures.append(what)
            print("FAIL:", what)
        return ok


def check_dll(c, path, exports, machine, decorated, release):
    import pefile

    name = os.path.basename(path)
    pe = pefile.PE(path)
    c.check(pe.FILE_HEADER.Machine == machine,
            f"{name}: machine 0x{pe.FILE_HEADER.Machine:04x}, expected 0x{machine:04x}")

    imports = {e.dll.decode().lower() for e in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}
    c.check(imports == ALLOWED_IMPORTS, f"{name}: imports {sorted(imports)}")

    found = {}
    for sym in pe.DIRECTORY_ENTRY_EXPORT.symbols:
        if sym.name:
            found[sym.name.decode()] = sym.address
    expected = set(exports)
    if decorated:
        expected |= {f"{n}@{size}" for n, size in exports.items()}
    c.check(set(found) == expected,
            f"{name}: missing {sorted(expected - set(found))}, extra {sorted(set(found) - expected)}")
    if decorated:
        for n, size in exports.items():
            plain, deco = found.get(n), found.get(f"{n}@{size}")
            c.check(plain is not None and plain == deco,
                    f"{name}: {n} and {n}@{size} are not one function")

    fixed = pe.VS_FIXEDFILEINFO[0]
    for field in ("FileVersion", "ProductVersion"):
        ms, ls = getattr(fixed, field + "MS"), getattr(fixed, field + "LS")
        version = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
        c.check(version == release.numbers, f"{name}: fixed {field} {version}, expected {release.numbers}")
    tables = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                tables[table.LangID.decode()] = {
                    k.decode(): v.decode() for k, v in table.entries.items()}
    c.check(list(tables) == ["040904e4"], f"{name}: string blocks {list(tables)}")
    strings = tables.get("040904e4", {})
    wanted = dict(release.strings, InternalName=name, OriginalFilename=name)
    for key, value in wanted.items():
        c.check(strings.get(key) == value, f"{name}: {key} is {strings.get(key)!r}, expected {value!r}")

    implib = os.path.join(os.path.dirname(path), "lib" + name + ".a")
    c.check(os.path.isfile(implib), f"{name}: import library {os.path.basename(implib)} missing")


def readelf(path, *options):
    # readelf reads every machine's ELF files, unlike the build machine's nm.
    return subprocess.run(["readelf", "-W", *options, path], check=True,
                          capture_output=True, text=True).stdout


def elf_machine(path):
    for line in readelf(path, "-h").splitlines():
        if line.strip().startswith("Machine:"):
            return line.split(":", 1)[1].strip()
    return ""


def dynamic_entries(path, tag):
    """The values of one kind of dynamic-section entry, e.g. NEEDED or SONAME."""
    out = []
    for line in readelf(path, "-d").splitlines():
        if f"({tag})" in line and "[" in line:
            out.append(line[line.index("[") + 1:line.rindex("]")])
    return out


def defined_dynamic_symbols(path):
    symbols = set()
    for line in readelf(path, "--dyn-syms").splitlines():
        fields = line.split()
        # Num: Value Size Type Bind Vis Ndx Name. Section symbols, which some
        # linkers (aarch64's) put in the table, name no export.
        if (len(fields) >= 8 and fields[0][:-1].isdigit() and fields[6] != "UND"
                and fields[3] not in ("SECTION", "FILE")):
            symbols.add(fields[7].split("@")[0])
    return symbols


def check_shared_object(c, dist, link_name, exports, machine, release):
    """lib<name>.so -> lib<name>.so.<major> -> lib<name>.so.<major>.<minor>.<patch>,
    the one real file."""
    soname = f"{link_name}.{release.so_major}"
    real = f"{link_name}.{release.so_version}"
    for name, target in ((link_name, soname), (soname, real)):
        path = os.path.join(dist, name)
        c.check(os.path.islink(path) and os.readlink(path) == target,
                f"{name}: expected a link to {target}")
    path = os.path.join(dist, real)
    c.check(os.path.isfile(path) and not os.path.islink(path), f"{real} missing from {dist}")
    if not os.path.isfile(path):
        return
    c.check(machine in elf_machine(path), f"{real}: machine {elf_machine(path)!r}, expected {machine}")
    c.check(dynamic_entries(path, "SONAME") == [soname],
            f"{real}: SONAME {dynamic_entries(path, 'SONAME')}, expected {soname}")
    symbols = defined_dynamic_symbols(path)
    c.check(symbols == set(exports),
            f"{real}: missing {sorted(set(exports) - symbols)}, extra {sorted(symbols - set(exports))}")


def check_program(c, dist, name, machine, release, library=None):
    path = os.path.join(dist, name)
    c.check(os.path.isfile(path) and os.access(path, os.X_OK), f"{name} missing from {dist}")
    if not os.path.isfile(path):
        return
    c.check(machine in elf_machine(path), f"{name}: machine {elf_machine(path)!r}, expected {machine}")
    if library:
        soname = f"{library}.{release.so_major}"
        needed = dynamic_entries(path, "NEEDED")
        c.check(soname in needed, f"{name}: needs {needed}, expected {soname} among them")
        runpath = dynamic_entries(path, "RUNPATH") + dynamic_entries(path, "RPATH")
        c.check(any("$ORIGIN" in entry.split(":") for entry in runpath),
                f"{name}: run path {runpath}, expected $ORIGIN (its library beside it)")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True)
    p.add_argument("--dist", required=True)
    mode = p.add_mutually_exclusive_group(required=True)
    mode.add_argument("--windows", action="store_true")
    mode.add_argument("--linux", action="store_true")
    p.add_argument("--machine", default="X86-64",
                   help="what readelf names the Linux files' machine (X86-64, AArch64)")
    p.add_argument("--tools", action="store_true", help="also check the bus tools")
    p.add_argument("--program", action="append", default=[],
                   help="another program that must be there, for the same machine")
    p.add_argument("--version", required=True,
                   help="the project's version, major.minor.patch.tweak")
    p.add_argument("--resource-text", required=True,
                   help="the version resource's version strings")
    args = p.parse_args()
    release = Release(args.version, args.resource_text)

    c = Checker()
    if args.windows:
        for file, library, machine, decorated in DLLS:
            path = os.path.join(args.dist, file)
            c.check(os.path.isfile(path), f"{file} missing from {args.dist}")
            if os.path.isfile(path):
                check_dll(c, path, read_exports(args.source, library), machine, decorated,
                          release)
    else:
        for file, library in SHARED_OBJECTS:
            check_shared_object(c, args.dist, file, read_exports(args.source, library),
                                args.machine, release)
        if args.tools:
            for name, library in TOOLS:
                check_program(c, args.dist, name, args.machine, release, library)
        for name in args.program:
            check_program(c, args.dist, name, args.machine, release)
    print(f"{c.passed} passed, {len(c.failures)} failed")
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
