"""list_ports(): the serial ports of the machine, by the rules of the bus
tool's listing, on the sysfs tree of tests/ports/fake_root and on this
machine's own."""

import fcntl
import json
import os
import re
import shutil
from pathlib import Path

import pytest

import dunmere
import kovent
from _servo_bus import ports
from conftest import VERSION

FAKE_ROOT = Path(__file__).resolve().parents[2] / "tests" / "ports" / "fake_root"
# The listing's cases, which the C++ tests of ports/port_list_linux.cpp run too.
SHARED = json.loads((Path(__file__).resolve().parents[1] / "cases" / "port_lists.json")
                    .read_text(encoding="utf-8"))


@pytest.fixture
def fake_root(tmp_path):
    """A copy of the tree (links kept as links): a test may lock its nodes."""
    root = tmp_path / "root"
    shutil.copytree(FAKE_ROOT, root, symlinks=True)
    return root


def by_device(listing):
    return {port.device: port for port in listing}


def test_only_hardware_ports_are_listed_in_natural_order(fake_root):
    # Not the consoles, ptmx, the pseudo-terminal or the 8250 port without a UART.
    assert [p.device for p in kovent.list_ports(str(fake_root))] == SHARED["listing"]


@pytest.mark.parametrize("case", SHARED["ports"], ids=lambda case: case["device"])
def test_each_port_has_its_details(fake_root, case):
    # The USB adapter's details, the on-board UART's driver behind the serial
    # core, and a port whose node is missing; each module lists them alike.
    for module in (kovent, dunmere):
        port = by_device(module.list_ports(str(fake_root)))[case["device"]]
        for key, value in case.items():
            if key == "problem_holds":
                assert value in port.problem, port
            else:
                assert getattr(port, key) == value, (key, port)


def test_the_usb_adapters_ids_as_numbers(fake_root):
    usb = by_device(kovent.list_ports(str(fake_root)))["/dev/ttyUSB0"]
    assert (usb.vid, usb.pid) == (0x1A2B, 0x3C4D)
    uart = by_device(dunmere.list_ports(str(fake_root)))["/dev/ttyS0"]
    assert (uart.vid, uart.pid) == (None, None)


@pytest.mark.parametrize("case", SHARED["latency_timer"], ids=lambda case: repr(case["text"]))
def test_the_adapters_latency_timer_and_whether_it_is_too_high(fake_root, case):
    (fake_root / SHARED["latency_timer_file"]).write_bytes(case["text"].encode())
    port = by_device(kovent.list_ports(str(fake_root)))["/dev/ttyUSB0"]
    assert (port.latency_timer_ms, port.latency_too_high) == (case["ms"], case["too_high"])
    # A port whose driver has no such setting shows none.
    assert by_device(kovent.list_ports(str(fake_root)))["/dev/ttyS0"].latency_timer_ms is None


@pytest.mark.parametrize("case", SHARED["usb_ids"], ids=lambda case: case["usb_id"] or repr(case))
def test_the_usb_id_as_the_tree_gives_it(fake_root, case):
    folder = fake_root / SHARED["usb_device_folder"]
    (folder / "idVendor").write_bytes(case["vendor"].encode())
    (folder / "idProduct").write_bytes(case["product"].encode())
    assert by_device(kovent.list_ports(str(fake_root)))["/dev/ttyUSB0"].usb_id == case["usb_id"]


def test_a_port_that_cannot_be_opened_says_why(fake_root):
    fd = os.open(fake_root / "dev" / "ttyUSB0", os.O_RDWR)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        listing = by_device(kovent.list_ports(str(fake_root)))
    finally:
        os.close(fd)
    held = listing["/dev/ttyUSB0"]
    assert not held.openable
    assert "in use: another program holds it:" in held.problem
    assert "this program" in held.problem
    missing = listing["/dev/ttyS10"]
    assert not missing.openable and "no such device" in missing.problem


def test_a_missing_tree_lists_nothing(tmp_path):
    assert kovent.list_ports(str(tmp_path / "nothing")) == []


def test_this_machine_each_entry_sane():
    listing = kovent.list_ports()
    for port in listing:
        assert port.device.startswith("/dev/"), port
        assert port.usb_id == "" or re.fullmatch(r"[0-9a-f]{4}:[0-9a-f]{4}", port.usb_id), port
        assert port.stable_name == "" or port.stable_name.startswith("/dev/serial/by-id/"), port
        assert port.openable == (port.problem == ""), port
        if not port.openable:
            assert port.problem.startswith("cannot open %s: " % port.device), port
    devices = [port.device for port in listing]
    assert all(ports.natural_less(a, b) for a, b in zip(devices, devices[1:])), devices


def test_natural_order_counts_numbers_as_numbers():
    names = SHARED["natural_order"]
    for a, b in zip(names, names[1:]):
        assert ports.natural_less(a, b) and not ports.natural_less(b, a), (a, b)
    assert not ports.natural_less("ttyS1", "ttyS1")


def test_both_modules_give_one_version_the_package_has():
    pyproject = (Path(__file__).resolve().parents[2] / "python" / "pyproject.toml").read_text()
    version = re.search(r'^version = "([^"]+)"', pyproject, re.M).group(1)
    assert kovent.__version__ == dunmere.__version__ == version == VERSION
