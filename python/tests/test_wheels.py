"""The platform wheels that the dist build writes: what each carries, its
tags, and the Linux wheel installed into a fresh virtual environment, where
it finds its own library with no environment variable."""

import os
import re
import zipfile
from pathlib import Path

import pytest

from conftest import VERSION, run_in, wheel_path


# platform tag: {file inside the wheel: what its header must say}
WHEELS = {
    "linux_x86_64": {"kovent/libkovent.so": "ELF x86-64", "dunmere/libdunmere.so": "ELF x86-64"},
    "win_amd64": {"kovent/kovent_x64.dll": "PE x86-64", "dunmere/dunmere_x64.dll": "PE x86-64"},
    "win32": {"kovent/kovent_x32.dll": "PE i386"},
}
MODULES = ("kovent/__init__.py", "dunmere/__init__.py", "_servo_bus/__init__.py",
           "_servo_bus/library.py", "_servo_bus/port.py", "_servo_bus/status.py")


def machine(data):
    """What a shared library's header says it is built for."""
    if data[:4] == b"\x7fELF":
        return {62: "ELF x86-64", 183: "ELF aarch64", 3: "ELF i386"}.get(
            int.from_bytes(data[18:20], "little"), "ELF other")
    if data[:2] == b"MZ":
        pe = int.from_bytes(data[0x3C:0x40], "little")
        assert data[pe:pe + 4] == b"PE\0\0"
        return {0x8664: "PE x86-64", 0x14C: "PE i386"}.get(
            int.from_bytes(data[pe + 4:pe + 6], "little"), "PE other")
    return "unknown"


@pytest.mark.parametrize("platform", sorted(WHEELS))
def test_wheel_carries_its_platforms_libraries_and_is_tagged_for_it(platform):
    with zipfile.ZipFile(wheel_path(platform)) as wheel:
        names = set(wheel.namelist())
        info = "servo_bus-%s.dist-info/" % VERSION
        tags = wheel.read(info + "WHEEL").decode()
        metadata = wheel.read(info + "METADATA").decode()
        libraries = {name for name in names if re.search(r"\.(so|dll|dylib)(\.|$)", name)}
        assert libraries == set(WHEELS[platform]), libraries
        for name, expected in WHEELS[platform].items():
            assert machine(wheel.read(name)) == expected, name
        assert set(MODULES) <= names
        record = wheel.read(info + "RECORD").decode()
        assert all(name in record for name in WHEELS[platform])
    # One platform, any Python 3 from 3.8 on, no compiled Python code.
    assert re.findall(r"^Tag: (.*)$", tags, re.M) == ["py3-none-%s" % platform]
    assert "Root-Is-Purelib: true" in tags
    assert "Requires-Python: >=3.8" in metadata


@pytest.mark.parametrize("protocol, module", [("rs", "kovent"), ("b3m", "dunmere")])
def test_installed_wheel_reads_a_word_with_no_environment_variable(venv, buses, protocol,
                                                                   module, tmp_path):
    device = buses.start(protocol, "--id", "1", "--memory", "1:0x2A=0x34,0x12")
    done = run_in(venv, "import %s\n"
                        "with %s.Port(%r, 115200) as port:\n"
                        "    print(hex(port.read_word(1, 0x2A)))\n"
                        "print(%s.load_library().path)\n" % (module, module, device, module),
                  tmp_path)
    assert done.returncode == 0, done.stderr
    word, path = done.stdout.split()
    assert word == "0x1234"
    # From the installed package's own folder, not from this tree or the system.
    assert str(Path(path).resolve()).startswith(str(venv.resolve()) + os.sep), path


SERVE_AND_FETCH = """
import subprocess, sys, urllib.request
server = subprocess.Popen([sys.executable, "-m", "servo_workbench", "--http-port", "0"],
                          stdout=subprocess.PIPE, text=True)
try:
    url = server.stdout.readline().split("open ", 1)[1].strip()
    base = url.split("/?", 1)[0]
    for path in ("/", "/static/app.js", "/static/vendor/uplot/uPlot.iife.min.js"):
        with urllib.request.urlopen(base + path, timeout=10) as answer:
            print(path, answer.status, len(answer.read()) > 100)
finally:
    server.terminate()
    server.wait(10)
"""


def test_wheel_carries_the_workbench_and_its_page():
    with zipfile.ZipFile(wheel_path("linux_x86_64")) as wheel:
        names = set(wheel.namelist())
    assert {"servo_workbench/__main__.py", "servo_workbench/server.py",
            "servo_workbench/static/index.html", "servo_workbench/static/app.js",
            "servo_workbench/static/vendor/uplot/uPlot.iife.min.js",
            "servo_workbench/static/vendor/uplot/LICENSE"} <= names


def test_installed_wheel_serves_the_workbench(venv, tmp_path):
    done = run_in(venv, SERVE_AND_FETCH, tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:3] == [
        "/ 200 True", "/static/app.js 200 True", "/static/vendor/uplot/uPlot.iife.min.js 200 True"]
