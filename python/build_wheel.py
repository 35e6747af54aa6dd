"""Builds one platform wheel of the package with its libraries inside.

    build_wheel.py --platform linux_x86_64 --out DIR \
        --library kovent/libkovent.so=PATH --library dunmere/libdunmere.so=PATH

The package is pure Python; what makes a wheel one platform's is the library
files it carries next to the modules, where each module looks first after an
explicit path or its environment variable. The wheel is built by pip with the
setuptools and wheel of this interpreter, without reaching any package index,
from a copy of the source so that the libraries never land in the tree.
Its tag is py3-none-<platform>: any Python 3 the package supports, no ABI.

Run it with an interpreter that has pip, setuptools and wheel (Debian:
/usr/bin/python3 with python3-pip, python3-setuptools, python3-wheel).
"""

from __future__ import annotations

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parent
PACKAGES = ("kovent", "dunmere", "_servo_bus", "servo_workbench")


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--platform", required=True,
                        help="the platform tag: linux_x86_64, win_amd64, win32, ...")
    parser.add_argument("--out", required=True, type=Path, help="folder the wheel goes to")
    parser.add_argument("--library", action="append", default=[], metavar="MODULE/FILE=PATH",
                        help="a library file to carry, and where in the package it goes")
    parser.add_argument("--expect", help="the wheel's file name; anything else is an error")
    arguments = parser.parse_args(argv)
    libraries = []
    for entry in arguments.library:
        inside, separator, path = entry.partition("=")
        module, _, file_name = inside.partition("/")
        if not separator or module not in PACKAGES or not file_name or "/" in file_name:
            parser.error("--library wants MODULE/FILE=PATH with MODULE one of %s, not %r"
                         % (", ".join(PACKAGES), entry))
        if not os.path.isfile(path):
            parser.error("no library file %s" % path)
        libraries.append((module, file_name, Path(path)))
    if not libraries:
        parser.error("a platform wheel carries at least one library (--library)")
    return arguments, libraries


def stage(folder: Path, platform: str, libraries) -> None:
    """The package's source with the libraries beside their modules, and the
    wheel's platform tag, in ``folder``."""
    ignore = shutil.ignore_patterns("__pycache__", "*.pyc", "*.so", "*.so.*", "*.dll", "*.dylib")
    for package in PACKAGES:
        shutil.copytree(SOURCE / package, folder / package, ignore=ignore)
    # The wheel's description, which pyproject.toml names.
    for file_name in ("pyproject.toml", "README.md"):
        shutil.copy2(SOURCE / file_name, folder / file_name)
    for module, file_name, path in libraries:
        # The file itself: a wheel holds no symbolic links.
        shutil.copyfile(path, folder / module / file_name)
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
    arguments, libraries = parse_arguments(argv)
    with tempfile.TemporaryDirectory(prefix="servo-wheel-") as scratch:
        scratch = Path(scratch)
        staged = scratch / "source"
        staged.mkdir()
        stage(staged, arguments.platform, libraries)
        wheel = build(staged, scratch / "wheels")
        expected_tag = "-py3-none-%s.whl" % arguments.platform
        if not wheel.name.endswith(expected_tag):
            sys.exit("%s is not tagged %s" % (wheel.name, expected_tag[1:-4]))
        if arguments.expect and wheel.name != arguments.expect:
            sys.exit("the wheel is %s, not %s: does pyproject.toml's version match the "
                     "project's?" % (wheel.name, arguments.expect))
        arguments.out.mkdir(parents=True, exist_ok=True)
        target = arguments.out / wheel.name
        shutil.copyfile(wheel, target.with_suffix(".part"))
        os.replace(target.with_suffix(".part"), target)
    print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
