"""The platform wheels that the dist build writes: what each carries, its
tags and commands, and the Linux wheel installed into a fresh virtual
environment, where it finds its own library with no environment variable
and its commands run the programs it carries."""

import os
import re
import shutil
import subprocess
import zipfile
from pathlib import Path

import pytest

from conftest import VERSION, pip_install_for, run_in, venv_environment, wheel_path

LINUX_PROGRAMS = {"kovent/rs-bus", "dunmere/b3m-bus", "_servo_bus/servo-sim",
                  "_servo_bus/servo-tap"}
# platform: {file inside the wheel: what its header must say}; a program is
# a file without a library's suffix.
WHEELS = {
    "linux_x86_64": {**{name: "ELF x86-64" for name in LINUX_PROGRAMS | {
        "kovent/libkovent.so", "kovent/libkovent.so.1", "dunmere/libdunmere.so",
        "dunmere/libdunmere.so.1"}}},
    "linux_aarch64": {**{name: "ELF aarch64" for name in LINUX_PROGRAMS | {
        "kovent/libkovent.so", "kovent/libkovent.so.1", "dunmere/libdunmere.so",
        "dunmere/libdunmere.so.1"}}},
    "win_amd64": {"kovent/kovent_x64.dll": "PE x86-64", "dunmere/dunmere_x64.dll": "PE x86-64",
                  "kovent/rs-bus.exe": "PE x86-64", "dunmere/b3m-bus.exe": "PE x86-64"},
    # B3M has no 32-bit DLL, so no 32-bit b3m-bus either.
    "win32": {"kovent/kovent_x32.dll": "PE i386", "kovent/rs-bus.exe": "PE i386"},
}
COMMANDS = {
    "rs-bus": "kovent.__main__:main",
    "b3m-bus": "dunmere.__main__:main",
    "servo-sim": "_servo_bus.programs:servo_sim",
    "servo-tap": "_servo_bus.programs:servo_tap",
    "servo-workbench": "servo_workbench.__main__:main",
}
MODULES = ("kovent/__init__.py", "dunmere/__init__.py", "_servo_bus/__init__.py",
           "_servo_bus/library.py", "_servo_bus/port.py", "_servo_bus/status.py",
           "kovent/__main__.py", "dunmere/__main__.py", "_servo_bus/programs.py")


def machine(data):
    """What a library's or program's header says it is built for."""
    if data[:4] == b"\x7fELF":
        return {62: "ELF x86-64", 183: "ELF aarch64", 3: "ELF i386"}.get(
            int.from_bytes(data[18:20], "little"), "ELF other")
    if data[:2] == b"MZ":
        pe = int.from_bytes(data[0x3C:0x40], "little")
        assert data[pe:pe + 4] == b"PE\0\0"
        return {0x8664: "PE x86-64", 0x14C: "PE i386"}.get(
            int.from_bytes(data[pe + 4:pe + 6], "little"), "PE other")
    return "unknown"


def native_files(names):
    return {name for name in names if re.search(r"\.(so|dll|dylib|exe)(\.|$)", name)
            or name.split("/")[-1] in {"rs-bus", "b3m-bus", "servo-sim", "servo-tap"}}


@pytest.mark.parametrize("platform", sorted(WHEELS))
def test_wheel_carries_its_platforms_libraries_and_programs_and_their_commands(platform):
    with zipfile.ZipFile(wheel_path(platform)) as wheel:
        names = set(wheel.namelist())
        info = "servo_bus-%s.dist-info/" % VERSION
        tags = wheel.read(info + "WHEEL").decode()
        metadata = wheel.read(info + "METADATA").decode()
        entry_points = wheel.read(info + "entry_points.txt").decode()
        assert native_files(names) == set(WHEELS[platform]), native_files(names)
        for name, expected in WHEELS[platform].items():
            assert machine(wheel.read(name)) == expected, name
            if not re.search(r"\.(so|dll)(\.|$)", name):
                # pip makes a file executable when the wheel says it is.
                assert wheel.getinfo(name).external_attr >> 16 & 0o111, name
        assert set(MODULES) <= names
        record = wheel.read(info + "RECORD").decode()
        assert all(name in record for name in WHEELS[platform])
    # Any Python 3 from 3.8 on, no compiled Python code, one platform.
    tag, = re.findall(r"^Tag: (.*)$", tags, re.M)
    assert tag.startswith("py3-none-")
    assert "Root-Is-Purelib: true" in tags
    assert "Requires-Python: >=3.8" in metadata
    # A command for each program carried, and the workbench's everywhere.
    carried = {name.split("/")[-1].replace(".exe", "") for name in WHEELS[platform]} | {
        "servo-workbench"}
    scripts = dict(re.findall(r"^(\S+) = (\S+)$",
                              entry_points.split("[console_scripts]", 1)[1], re.M))
    assert scripts == {name: COMMANDS[name] for name in carried if name in COMMANDS}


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


def readelf(flag, path):
    done = subprocess.run(["readelf", flag, "--wide", str(path)], capture_output=True, text=True,
                          check=True)
    return done.stdout


@pytest.mark.parametrize("platform", ["linux_x86_64", "linux_aarch64"])
def test_linux_wheel_is_tagged_with_the_glibc_its_files_ask_for(platform, tmp_path):
    # Read with binutils' readelf, not with the reader that chose the tag.
    if not shutil.which("readelf"):
        pytest.skip("no readelf (Debian: binutils)")
    wheel = wheel_path(platform)
    level = re.match(r".*-py3-none-manylinux_2_(\d+)_%s\.whl$" % platform[len("linux_"):],
                     wheel.name)
    assert level, "%s has no manylinux tag" % wheel.name
    with zipfile.ZipFile(wheel) as archive:
        archive.extractall(tmp_path, members=sorted(WHEELS[platform]))
    carried = {name.split("/")[-1] for name in WHEELS[platform]}
    system = {"libc.so.6", "libm.so.6", "libgcc_s.so.1", "libstdc++.so.6"}
    newest = 0
    for name in WHEELS[platform]:
        needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]",
                                readelf("-d", tmp_path / name)))
        assert needed <= system | carried, (name, needed)
        asked = re.findall(r"Name: GLIBC_2\.(\d+)\b", readelf("-V", tmp_path / name))
        newest = max([newest, *map(int, asked)])
    # The lowest level that has every symbol version asked: pip on an older
    # glibc refuses it, on this one or newer takes it.
    assert newest > 0
    assert int(level.group(1)) >= newest


def test_a_file_naming_a_library_nobody_provides_keeps_the_plain_tag(tmp_path):
    import sys
    sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))
    from manylinux_tag import platform_tag
    with zipfile.ZipFile(wheel_path("linux_x86_64")) as archive:
        tool, library = archive.read("kovent/rs-bus"), archive.read("kovent/libkovent.so")
    assert platform_tag([tool, library], {"libkovent.so.1"}, "x86_64").startswith("manylinux_2_")
    # rs-bus asks for libkovent.so.1, which a wheel without it does not carry.
    assert platform_tag([tool], set(), "x86_64") == "linux_x86_64"


@pytest.mark.parametrize("platform", ["linux_x86_64", "linux_aarch64"])
def test_pip_refuses_a_linux_wheel_for_an_older_glibc(platform, venv, installed_for, tmp_path):
    wheel = wheel_path(platform)
    level, machine_name = re.match(r".*-manylinux_2_(\d+)_(\w+)\.whl$", wheel.name).groups()
    assert installed_for(platform).is_dir()
    older = "manylinux_2_%d_%s" % (int(level) - 1, machine_name)
    done = pip_install_for(venv, wheel, older, tmp_path)
    assert done.returncode != 0
    assert "is not a supported wheel on this platform" in done.stderr, done.stderr


def command(venv, name, *arguments, **options):
    return subprocess.run([str(venv / "bin" / name), *arguments], env=venv_environment(),
                          capture_output=True, text=True, timeout=60, **options)


@pytest.mark.parametrize("line, expected", [
    (["rs-bus", "--version"], "rs-bus %s" % VERSION),
    (["b3m-bus", "--version"], "b3m-bus %s" % VERSION),
    (["python", "-m", "kovent", "--version"], "rs-bus %s" % VERSION),
    (["python", "-m", "dunmere", "--version"], "b3m-bus %s" % VERSION),
    (["servo-sim", "--help"], "--protocol"),
    (["servo-tap", "--help"], "Usage"),
    (["servo-workbench", "--help"], "usage: servo-workbench "),
])
def test_installed_wheels_commands_run_its_programs(venv, line, expected):
    done = command(venv, *line)
    assert done.returncode == 0, done.stderr
    assert expected in done.stdout


@pytest.mark.parametrize("protocol, tool", [("rs", "rs-bus"), ("b3m", "b3m-bus")])
def test_installed_commands_ping_a_virtual_bus_of_their_own(venv, protocol, tool):
    bus = subprocess.Popen([str(venv / "bin" / "servo-sim"), "--protocol", protocol,
                            "--until-eof", "--id", "1"], env=venv_environment(),
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        device = bus.stdout.readline().strip()
        assert device, "the wheel's servo-sim did not start"
        there = command(venv, tool, "ping", "--port", device, "--id", "1")
        absent = command(venv, tool, "ping", "--port", device, "--id", "2")
    finally:
        bus.stdin.close()
        bus.wait(10)
        bus.stdout.close()
    assert there.returncode == 0, there.stderr
    # The program's own failure reaches the caller, status and words.
    assert absent.returncode != 0
    assert absent.stdout + absent.stderr


# The Windows wheels' programs under Wine, one after another on a COM port
# that no other test of the shared prefix maps (below COM10, which Windows
# names only with the \\.\ prefix; the examples' tours take COM2 to COM4, the
# Wine tests COM5 to COM7 and COM13, COM14, and COM9 stays mapped to nothing),
# since those tests may run beside this one. The port leads to a virtual bus:
# the program finds the DLL beside it, as it does where pip installs it on
# Windows.
WINE_PREFIX = os.environ.get("SERVO_WINE_PREFIX")
WHEEL_PORT = "COM8"


@pytest.mark.parametrize("platform, inside, protocol", [
    ("win_amd64", "kovent/rs-bus.exe", "rs"),
    ("win_amd64", "dunmere/b3m-bus.exe", "b3m"),
    ("win32", "kovent/rs-bus.exe", "rs"),
])
def test_windows_wheels_programs_ping_a_bus_under_wine(platform, inside, protocol, buses,
                                                       installed_for):
    port = WHEEL_PORT
    if not WINE_PREFIX or not shutil.which("wine"):
        pytest.skip("no Wine prefix (SERVO_WINE_PREFIX; the Wine tests make it)")
    program = installed_for(platform) / inside
    link = Path(WINE_PREFIX) / "dosdevices" / port.lower()
    if link.is_symlink():
        link.unlink()
    link.symlink_to(buses.start(protocol, "--id", "1"))
    env = dict(os.environ, WINEPREFIX=WINE_PREFIX, WINEDEBUG="-all")
    try:
        done = subprocess.run(["wine", str(program), "ping", "--port", port, "--id", "1"],
                              env=env, capture_output=True, text=True, timeout=150)
    finally:
        link.unlink()
    assert done.returncode == 0, done.stdout + done.stderr


# The 64-bit ARM wheel's programs under qemu-user, with the cross toolchain's
# runtime first on the library path (as the 64-bit ARM unit tests run): each
# bus tool finds its library beside it. qemu-user does not pass a terminal's
# line settings through, so no bus here: the arm64 machine's tests talk to one.
QEMU_AARCH64 = os.environ.get("SERVO_QEMU_AARCH64")
AARCH64_RUNTIME = ["-L", "/usr/aarch64-linux-gnu",
                   "-E", "LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib"]


@pytest.mark.parametrize("inside, arguments, expected", [
    ("kovent/rs-bus", ["--version"], "rs-bus %s" % VERSION),
    ("dunmere/b3m-bus", ["--version"], "b3m-bus %s" % VERSION),
    ("_servo_bus/servo-sim", ["--help"], "--protocol"),
    ("_servo_bus/servo-tap", ["--help"], "Usage"),
])
def test_aarch64_wheels_programs_run_under_qemu(inside, arguments, expected, installed_for):
    if not QEMU_AARCH64:
        pytest.skip("no qemu-aarch64 (SERVO_QEMU_AARCH64; Debian: qemu-user)")
    program = installed_for("linux_aarch64") / inside
    done = subprocess.run([QEMU_AARCH64, *AARCH64_RUNTIME, str(program), *arguments],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    assert expected in done.stdout
