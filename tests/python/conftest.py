"""Fixtures: the package from this source tree, the built libraries, and
virtual servo buses started per test.

The libraries come from KOVENT_LIBRARY and DUNMERE_LIBRARY (full paths; ctest
sets them) or, without them, the package's usual search; the bus command from
SERVO_SIM or PATH. A library that is named but will not load fails the tests;
one that is neither named nor found skips them, with the places tried.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

PYTHON_DIR = Path(__file__).resolve().parents[2] / "python"
sys.path.insert(0, str(PYTHON_DIR))

import dunmere  # noqa: E402
import kovent  # noqa: E402

MODULES = {"rs": kovent, "b3m": dunmere}


def library_of(module):
    try:
        return module.load_library()
    except module.LibraryNotFoundError as error:
        if os.environ.get(module.ENV_VAR):
            pytest.fail("%s is set but the library does not load:\n%s" % (module.ENV_VAR, error))
        pytest.skip("no %s library: %s" % (module.__name__, error))


@pytest.fixture(scope="session")
def servo_sim():
    command = os.environ.get("SERVO_SIM") or shutil.which("servo-sim")
    if not command:
        pytest.skip("no servo-sim: set SERVO_SIM to the built command")
    return command


class Buses:
    """Starts servo-sim processes and stops them all at the end of the test."""

    def __init__(self, command):
        self.command = command
        self.processes = []

    def start(self, protocol, *args):
        """Starts a bus and returns its device path. ``args`` are servo-sim
        arguments after the protocol: "--id", "1", "--fault", "1:silent"..."""
        # --until-eof: the bus also ends if this process dies without stopping it.
        process = subprocess.Popen(
            [self.command, "--protocol", protocol, "--until-eof", *args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.processes.append(process)
        device = process.stdout.readline().strip()
        if not device:
            process.wait(timeout=5)
            pytest.fail("servo-sim %s did not start: %s" % (" ".join(args), process.stderr.read()))
        return device

    def stop(self):
        for process in self.processes:
            process.terminate()
        for process in self.processes:
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            for stream in (process.stdin, process.stdout, process.stderr):
                stream.close()


@pytest.fixture
def buses(servo_sim):
    started = Buses(servo_sim)
    yield started
    started.stop()


@pytest.fixture(params=sorted(MODULES))
def protocol(request):
    """Each test that takes it runs once per protocol: "rs" and "b3m"."""
    return request.param


@pytest.fixture
def module(protocol):
    """The protocol's module, with its library loaded."""
    library_of(MODULES[protocol])
    return MODULES[protocol]


@pytest.fixture
def open_bus(buses, module, protocol):
    """open_bus(*servo_sim_args, timeout_ms=...) -> an open Port on a new bus
    of the test's protocol; closed at the end of the test."""
    ports = []

    def open_(*args, **port_options):
        port = module.Port(buses.start(protocol, *args), 115200, **port_options)
        ports.append(port)
        return port

    yield open_
    for port in ports:
        port.close()


PIP_PYTHON = "/usr/bin/python3"


@pytest.fixture(scope="session")
def installed(tmp_path_factory):
    """The package as `pip install ./python` installs it, without reaching any
    index, into a folder of its own; returns that folder. The source is copied
    first so that the build's scratch files stay out of the tree."""
    if subprocess.run([PIP_PYTHON, "-m", "pip", "--version"], capture_output=True).returncode:
        pytest.skip("no pip for %s (Debian: apt-get install python3-pip)" % PIP_PYTHON)
    work = tmp_path_factory.mktemp("install")
    source = work / "python"
    shutil.copytree(PYTHON_DIR, source, ignore=shutil.ignore_patterns(
        "tests", "build", "*.egg-info", "__pycache__", ".pytest_cache"))
    target = work / "site"
    done = subprocess.run(
        [PIP_PYTHON, "-m", "pip", "install", "--no-build-isolation", "--no-index",
         "--disable-pip-version-check", "--no-cache-dir", "--target", str(target), str(source)],
        capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    return target


def run_python(code, site, cwd, env_updates=None, drop=()):
    """Runs ``code`` with Debian's interpreter, importing only from ``site``
    (not from this tree) and the standard library; returns the finished
    process."""
    env = {key: value for key, value in os.environ.items() if key not in drop}
    env["PYTHONPATH"] = str(site)
    env.update(env_updates or {})
    return subprocess.run([PIP_PYTHON, "-s", "-c", code], cwd=str(cwd), env=env,
                          capture_output=True, text=True, timeout=60)


WHEEL_DIR = os.environ.get("SERVO_WHEEL_DIR")
# The release as the build gives it (ctest passes it); run by hand, the one
# pyproject.toml states, which the configure step holds to the build's.
VERSION = os.environ.get("SERVO_VERSION") or re.search(
    r'^version = "([^"]+)"', (PYTHON_DIR / "pyproject.toml").read_text(), re.M).group(1)


def wheel_path(platform):
    """The dist build's wheel for ``platform`` (linux_x86_64, linux_aarch64,
    win_amd64, win32); a Linux one under the manylinux tag it meets, if any."""
    if not WHEEL_DIR:
        pytest.skip("SERVO_WHEEL_DIR names no folder of wheels (the dist build writes them)")
    prefix = "servo_bus-%s-py3-none-" % VERSION
    if platform.startswith("linux_"):
        machine = platform[len("linux_"):]
        pattern = re.compile(r"^%s(manylinux_2_\d+_%s|linux_%s)\.whl$"
                             % (re.escape(prefix), machine, machine))
    else:
        pattern = re.compile(r"^%s%s\.whl$" % (re.escape(prefix), platform))
    found = [path for path in Path(WHEEL_DIR).glob("*.whl") if pattern.match(path.name)]
    assert len(found) == 1, "not one wheel for %s in %s: %s" % (platform, WHEEL_DIR, found)
    return found[0]


@pytest.fixture(scope="session")
def venv(tmp_path_factory):
    """A fresh virtual environment (no system site packages) with the Linux
    wheel installed, offline."""
    wheel = wheel_path("linux_x86_64")
    folder = tmp_path_factory.mktemp("venv") / "venv"
    made = subprocess.run([PIP_PYTHON, "-m", "venv", str(folder)], capture_output=True, text=True)
    if made.returncode:
        pytest.skip("no venv for %s (Debian: python3-venv): %s" % (PIP_PYTHON, made.stderr))
    done = subprocess.run(
        [str(folder / "bin" / "pip"), "install", "--no-index", "--disable-pip-version-check",
         "--no-cache-dir", str(wheel)], capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    return folder


def pip_install_for(venv, wheel, tag, target):
    """The venv's pip installs ``wheel`` into ``target`` as for a machine of
    platform ``tag``; returns the finished process."""
    return subprocess.run(
        [str(venv / "bin" / "pip"), "install", "--no-index", "--disable-pip-version-check",
         "--no-cache-dir", "--only-binary=:all:", "--platform", tag, "--target", str(target),
         str(wheel)], capture_output=True, text=True, timeout=120)


@pytest.fixture(scope="session")
def installed_for(venv, tmp_path_factory):
    """installed_for(platform) -> the folder into which pip installed that
    platform's wheel as on a machine of its own tag (what an install there
    puts in site-packages)."""
    folders = {}

    def install(platform):
        if platform not in folders:
            wheel = wheel_path(platform)
            target = tmp_path_factory.mktemp(platform)
            done = pip_install_for(venv, wheel, wheel.name.rsplit("-", 1)[1][:-len(".whl")],
                                   target)
            assert done.returncode == 0, done.stdout + done.stderr
            folders[platform] = target
        return folders[platform]

    return install


def venv_environment():
    # Nothing that could point at a library or a program: the wheel's own must be found.
    return {key: value for key, value in os.environ.items()
            if key not in ("KOVENT_LIBRARY", "DUNMERE_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH",
                           "PYTHONHOME", "SERVO_SIM")}


def run_in(venv, code, cwd):
    return subprocess.run([str(venv / "bin" / "python"), "-c", code], cwd=str(cwd),
                          env=venv_environment(), capture_output=True, text=True, timeout=60)
