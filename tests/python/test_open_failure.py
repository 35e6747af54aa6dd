"""A port that does not open raises PortOpenError: an OSError with the OS
error the library left, and the reason in the tools' own words."""

import errno
import grp
import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

from _servo_bus import open_failure, terminal_device


# The cases that ports/open_failure.c's tests run too: the OS errors by name
# on Linux, by number (Win32) on Windows.
SHARED = json.loads((Path(__file__).resolve().parents[1] / "cases" / "open_failures.json")
                    .read_text(encoding="utf-8"))


def _os_error(case):
    error = case["error"]
    return getattr(errno, error) if isinstance(error, str) else error


@pytest.mark.parametrize("case", SHARED["kinds"], ids=lambda c: "%(system)s-%(error)s" % c)
def test_each_error_has_its_kind(case):
    system = "Windows" if case["system"] == "windows" else "Linux"
    assert open_failure.kind(_os_error(case), system=system, device=case["device"]) == case["kind"]


@pytest.mark.parametrize("case", SHARED["texts"], ids=lambda c: "%(system)s-%(error)s-%(device)s" % c)
def test_texts_match_the_tools(case):
    system = "Windows" if case["system"] == "windows" else "Linux"
    text = open_failure.describe(case["device"], case["baud"], _os_error(case), system=system)
    if "says" in case:
        assert text == case["says"]
    if "starts" in case:
        assert text.startswith(case["starts"])
    if "lacks" in case:
        assert case["lacks"] not in text


def _group_not_held():
    held = set(os.getgroups()) | {os.getegid()}
    try:
        dialout = grp.getgrnam("dialout").gr_gid
        if dialout not in held:
            return dialout
    except KeyError:
        pass
    return next(g for g in range(60000, 50000, -1) if g not in held)


def test_permission_denied_names_the_group_and_the_command(tmp_path):
    device = tmp_path / "ttyFAKE"
    device.touch()
    os.chmod(device, 0o660)
    gid = _group_not_held()
    try:
        os.chown(device, -1, gid)
    except PermissionError:
        pytest.skip("cannot give the file another group")
    try:
        name = grp.getgrgid(gid).gr_name
    except KeyError:
        name = str(gid)
    text = open_failure.describe(str(device), 115200, errno.EACCES, system="Linux")
    assert ("permission denied: it belongs to the group %s, and you are not in the %s group. "
            "Run `sudo usermod -aG %s $USER`, then log out and in again." % (name, name, name)
            ) in text
    # No group worth joining: one that may not use the device, or root's.
    for gid, mode, says in ((os.getegid(), 0o600, "its mode 0600 lets only its owner"),
                            (0, 0o660, "the group root, which no user should be put in")):
        os.chown(device, -1, gid)
        os.chmod(device, mode)
        text = open_failure.describe(str(device), 115200, errno.EACCES, system="Linux")
        assert says in text and "udev rule" in text and "usermod" not in text, text
    text = open_failure.describe("/nonexistent/tty", 115200, errno.EACCES, system="Linux")
    assert "`sudo usermod -aG dialout $USER`" in text


@pytest.fixture
def held_pty():
    """A pseudo-terminal that a child process holds open; (device, pid)."""
    master, slave = os.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    child = subprocess.Popen(
        [sys.executable, "-c",
         "import os, sys, time\n"
         "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
         "print('ready', flush=True)\n"
         "sys.stdin.read()\n", device],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    assert child.stdout.readline().strip() == "ready"
    yield device, child.pid
    child.stdin.close()
    child.wait(timeout=10)
    child.stdout.close()
    os.close(master)


def test_busy_names_the_holder_under_any_name_of_the_device(held_pty, tmp_path):
    device, pid = held_pty
    text = open_failure.describe(device, 115200, errno.EBUSY, system="Linux")
    assert text.startswith("cannot open %s: in use: another program holds it: " % device)
    assert "(pid %d)" % pid in text
    link = tmp_path / "usb-Example-if00-port0"
    link.symlink_to(device)
    assert "(pid %d)" % pid in open_failure.describe(str(link), 115200, errno.EBUSY)


def test_busy_without_a_holder_in_sight_says_so():
    master, slave = os.openpty()
    device = os.ttyname(slave)
    os.close(slave)
    try:
        text = open_failure.describe(device, 115200, errno.EBUSY, system="Linux")
    finally:
        os.close(master)
    assert ("which one could not be seen from /proc (try `sudo fuser -v %s`)" % device) in text


def test_a_missing_device_raises_an_oserror_with_its_errno(module, tmp_path):
    missing = str(tmp_path / "ttyUSB9")
    with pytest.raises(module.PortOpenError) as caught:
        module.Port(missing, 115200)
    error = caught.value
    assert isinstance(error, OSError) and isinstance(error, module.ServoError)
    assert (error.errno, error.filename, error.kind) == (errno.ENOENT, missing, "no_such_device")
    assert error.strerror == open_failure.describe(missing, 115200, errno.ENOENT)
    assert str(error).startswith("%s_OpenPort could not open %r at 115200 baud: no such device. "
                                 % (error.operation.split("_")[0], missing))


# Each answers the library's first terminal request in its own way: a file
# and /dev/null with ENOTTY, /dev/random with EINVAL, as a refused rate.
@pytest.mark.parametrize("device, error", [
    (None, errno.ENOTTY), ("/dev/null", errno.ENOTTY), ("/dev/random", errno.EINVAL),
], ids=["plain file", "/dev/null", "/dev/random"])
def test_what_is_not_a_tty_is_not_a_serial_device(module, tmp_path, device, error):
    if device is None:
        device = tmp_path / "plain-file"
        device.write_bytes(b"")
    elif not os.access("/proc/tty/drivers", os.R_OK):
        pytest.skip("no /proc/tty/drivers here")
    with pytest.raises(module.PortOpenError) as caught:
        module.Port(str(device), 115200)
    assert (caught.value.errno, caught.value.kind) == (error, "not_a_serial_device")
    assert str(caught.value).endswith(
        "baud: not a serial device: it takes no serial line settings.")


def test_the_terminal_drivers_list_is_read_by_major_and_minor_range():
    drivers = ("serial_8250          /dev/ttyS       4      64 serial\n"
               "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
               "unknown              /dev/tty        4 1-63 console\n")
    for major, minor, listed in [(4, 64, True), (4, 65, False), (4, 1, True), (136, 9, True),
                                 (1, 8, False)]:
        assert terminal_device.listed(drivers, major, minor) == listed, (major, minor)


def test_a_refused_rate_says_which(buses, module, protocol):
    device = buses.start(protocol, "--id", "1")
    with pytest.raises(module.PortOpenError) as caught:
        module.Port(device, 0)
    assert (caught.value.errno, caught.value.kind) == (errno.EINVAL, "rate_refused")
    assert "the driver refused the rate of 0 baud" in str(caught.value)


def test_a_device_another_process_holds_names_it(module, servo_sim, tmp_path):
    # A host in another process holds the bus, as the library holds a port.
    bus = subprocess.Popen([servo_sim, "--protocol", "rs", "--id", "1", "--until-eof"],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    device = bus.stdout.readline().strip()
    holder = subprocess.Popen(
        [sys.executable, "-c",
         "import fcntl, os, sys\n"
         "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
         "fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
         "print('ready', flush=True)\n"
         "sys.stdin.read()\n", device],
        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        assert holder.stdout.readline().strip() == "ready"
        with pytest.raises(module.PortOpenError) as caught:
            module.Port(device, 115200)
        assert (caught.value.errno, caught.value.kind) == (errno.EBUSY, "busy")
        assert "(pid %d)" % holder.pid in str(caught.value)
    finally:
        for process in (holder, bus):
            process.stdin.close()
            process.wait(timeout=10)
            process.stdout.close()
