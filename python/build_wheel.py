"""Builds one platform wheel of the package with its libraries and native
programs inside.

    build_wheel.py --platform linux_x86_64 --out DIR \
        --library kovent/libkovent.so=PATH --library dunmere/libdunmere.so=PATH \
        --program kovent/rs-bus=PATH --program _servo_bus/servo-sim=PATH ...

The package is pure Python; what makes a wheel one platform's is the library
files it carries next to the modules, where each module looks first after an
explicit path or its environment variable, and the programs beside them,
each of which becomes a console command. The wheel is built by pip with the
setuptools and wheel of this interpreter, without reaching any package index,
from a copy of the source so that the libraries never land in the tree.
Its tag is py3-none-<platform>: any Python 3 the package supports, no ABI.
A linux_<machine> platform becomes the manylinux_2_X_<machine> tag that the
carried ELF files meet, read from their symbol versions.

Run it with an interpreter that has pip, setuptools and wheel (Debian:
/usr/bin/python3 with python3-pip, python3-setuptools, python3-wheel).
"""

from __future__ import annotations

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from elf_needs import machine
from manylinux_tag import platform_tag

SOURCE = Path(__file__).resolve().parent
PACKAGES = ("kovent", "dunmere", "_servo_bus", "servo_workbench")
# Each native program a wheel may carry, and the function its command runs.
COMMANDS = {
    "rs-bus": "kovent.__main__:main",
    "b3m-bus": "dunmere.__main__:main",
    "servo-sim": "_servo_bus.programs:servo_sim",
    "servo-tap": "_servo_bus.programs:servo_tap",
}


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--platform", required=True,
                        help="the platform tag: linux_x86_64, win_amd64, win32, ...")
    parser.add_argument("--out", required=True, type=Path, help="folder the wheel goes to")
    parser.add_argument("--library", action="append", default=[], metavar="MODULE/FILE=PATH",
                        help="a library file to carry, and where in the package it goes")
    parser.add_argument("--program", action="append", default=[], metavar="MODULE/NAME=PATH",
                        help="a native program to carry, as a console command named NAME")
    parser.add_argument("--strip", metavar="PROGRAM",
                        help="the platform's strip, which takes the debugging information out "
                             "of the wheel's copies of the programs")
    parser.add_argument("--stamp", type=Path,
                        help="a file that receives the wheel's path once it is written")
    arguments = parser.parse_args(argv)
    libraries = [carried(parser, "--library", entry) for entry in arguments.library]
    programs = [carried(parser, "--program", entry) for entry in arguments.program]
    if not libraries:
        parser.error("a platform wheel carries at least one library (--library)")
    for _, name, _ in programs:
        if name not in COMMANDS:
            parser.error("no command is known for the program %s (%s)"
                         % (name, ", ".join(COMMANDS)))
    return arguments, libraries, programs


def carried(parser, option, entry):
    """(module, file name, path) of one MODULE/FILE=PATH."""
    inside, separator, path = entry.partition("=")
    module, _, file_name = inside.partition("/")
    if not separator or module not in PACKAGES or not file_name or "/" in file_name:
        parser.error("%s wants MODULE/FILE=PATH with MODULE one of %s, not %r"
                     % (option, ", ".join(PACKAGES), entry))
    if not os.path.isfile(path):
        parser.error("no file %s" % path)
    return module, file_name, Path(path)


def linux_tag(platform: str, libraries, programs) -> str:
    """The manylinux tag for a linux_<machine> platform, from the ELF files
    it carries; any other platform as it is."""
    if not platform.startswith("linux_"):
        return platform
    wanted = platform[len("linux_"):]
    files = [path.read_bytes() for _, _, path in libraries + programs]
    for (_, name, _), data in zip(libraries + programs, files):
        if machine(data) != wanted:
            sys.exit("%s is built for %s, not %s" % (name, machine(data), wanted))
    return platform_tag(files, {name for _, name, _ in libraries}, wanted)


def with_commands(pyproject: str, programs) -> str:
    """pyproject.toml's text with a console command for each program."""
    header = "[project.scripts]\n"
    if header not in pyproject:
        sys.exit("pyproject.toml has no [project.scripts] table to add the commands to")
    lines = "".join('%s = "%s"\n' % (name, COMMANDS[name]) for _, name, _ in programs)
    return pyproject.replace(header, header + lines, 1)


def stage(folder: Path, platform: str, libraries, programs, strip=None) -> None:
    """The package's source with the libraries and programs beside their
    modules, their commands, and the wheel's platform tag, in ``folder``."""
    ignore = shutil.ignore_patterns("__pycache__", "*.pyc", "*.so", "*.so.*", "*.dll", "*.dylib",
                                    "*.exe", *COMMANDS)
    for package in PACKAGES:
        shutil.copytree(SOURCE / package, folder / package, ignore=ignore)
    pyproject = (SOURCE / "pyproject.toml").read_text(encoding="utf-8")
    (folder / "pyproject.toml").write_text(with_commands(pyproject, programs), encoding="utf-8")
    # The wheel's description, which pyproject.toml names.
    shutil.copy2(SOURCE / "README.md", folder / "README.md")
    for module, file_name, path in libraries:
        # The file itself: a wheel holds no symbolic links.
        shutil.copyfile(path, folder / module / file_name)
    for module, name, path in programs:
        # The wheel keeps the mode, and pip installs the program executable.
        target = folder / module / (name + (".exe" if platform.startswith("win") else ""))
        shutil.copyfile(path, target)
        target.chmod(0o755)
        if strip:
            # The build's own file keeps its debugging information; a user's
            # download need not carry it.
            done = subprocess.run([strip, str(target)], capture_output=True, text=True)
            if done.returncode != 0:
                sys.exit("%s %s failed:\n%s" % (strip, path, done.stderr))
    # A platform tag given to bdist_wheel keeps the pure layout (the files go
    # to site-packages as they are) and names the one platform they run on.
    (folder / "setup.cfg").write_text(
        "[bdist_wheel]\npython_tag = py3\nplat_name = %s\n" % platform, encoding="utf-8")


def build(folder: Path, into: Path) -> Path:
    command = [sys.executable, "-m", "pip", "wheel", "--no-build-isolation", "--no-index",
               "--no-deps", "--disable-pip-version-check", "--no-cache-dir", "--quiet",
               "--wheel-dir", str(into), str(folder)]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("pip wheel failed:\n%s%s" % (done.stdout, done.stderr))
    wheels = sorted(into.glob("*.whl"))
    if len(wheels) != 1:
        sys.exit("pip wheel wrote %d wheels, not one: %s" % (len(wheels), wheels))
    return wheels[0]


def main(argv=None) -> int:
    arguments, libraries, programs = parse_arguments(argv)
    platform = linux_tag(arguments.platform, libraries, programs)
    with tempfile.TemporaryDirectory(prefix="servo-wheel-") as scratch:
        scratch = Path(scratch)
        staged = scratch / "source"
        staged.mkdir()
        stage(staged, platform, libraries, programs, arguments.strip)
        wheel = build(staged, scratch / "wheels")
        expected_tag = "-py3-none-%s.whl" % platform
        if not wheel.name.endswith(expected_tag):
            sys.exit("%s is not tagged %s" % (wheel.name, expected_tag[1:-4]))
        arguments.out.mkdir(parents=True, exist_ok=True)
        target = arguments.out / wheel.name
        shutil.copyfile(wheel, target.with_suffix(".part"))
        os.replace(target.with_suffix(".part"), target)
    # A wheel an earlier build wrote for this machine under another tag goes,
    # so that the folder holds one wheel a platform.
    if platform != arguments.platform:
        machine_name = re.escape(arguments.platform[len("linux_"):])
        earlier = re.compile(r"-py3-none-(manylinux_2_\d+_|linux_)%s\.whl$" % machine_name)
        for other in arguments.out.glob("*.whl"):
            if other != target and earlier.search(other.name):
                other.unlink()
    if arguments.stamp:
        arguments.stamp.write_text(str(target) + "\n", encoding="utf-8")
    print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
