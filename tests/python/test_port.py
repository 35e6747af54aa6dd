"""Port lifetime, raw packets, the line's rate and argument checks."""

import copy
import fcntl
import os
import pickle
import struct

import pytest

import dunmere

TCGETS2 = 0x802C542A  # x86-64 Linux


def test_with_block_closes_the_port(buses, module, protocol):
    with module.Port(buses.start(protocol, "--id", "1"), 115200) as port:
        assert port.active() and not port.closed
    assert port.closed and not port.active()
    port.close()  # a second close does nothing


def set_baudrate(port, rate):
    port.baudrate = rate


@pytest.mark.parametrize("call", [
    lambda port: port.read(1, 0x30, 1),
    lambda port: port.read_word(1, 0x30),
    lambda port: port.read_byte(1, 0x30),
    lambda port: port.write(1, 0x30, b"\x01"),
    lambda port: port.write_word(1, 0x30, 5),
    lambda port: port.write_byte(1, 0x30, 5),
    lambda port: port.ping(1),
    lambda port: port.sync_write(0x30, {1: b"\x01", 2: b"\x02"}),
    lambda port: port.send(1, 0x03, b"\x00\x00\x00"),
    lambda port: port.receive(),
    lambda port: port.change_baudrate(57600),
    lambda port: set_baudrate(port, 57600),
], ids=["read", "read_word", "read_byte", "write", "write_word", "write_byte", "ping",
        "sync_write", "send", "receive", "change_baudrate", "baudrate ="])
def test_a_closed_port_refuses_every_operation(open_bus, module, call):
    port = open_bus("--id", "1")
    port.close()
    with pytest.raises(module.PortClosedError, match="the port '.*' is closed") as caught:
        call(port)
    assert isinstance(caught.value, module.ServoError)
    assert caught.value.names == ("NullHandle",)
    assert not port.active()  # the question, not an operation: no error


def test_a_port_is_never_copied_and_a_closed_one_never_reaches_another(buses, module,
                                                                        protocol):
    port = module.Port(buses.start(protocol, "--id", "1"), 115200)
    for how in (copy.copy, copy.deepcopy, pickle.dumps):
        with pytest.raises(TypeError, match="cannot be copied or pickled"):
            how(port)
    assert port.ping(1)
    port.close()
    # The library may give the next port the freed record's address.
    with module.Port(buses.start(protocol, "--id", "7"), 115200) as other:
        with pytest.raises(module.PortClosedError):
            port.ping(7)
        assert other.ping(7)


def test_reopening_a_device_closes_the_earlier_port(buses, module, protocol):
    device = buses.start(protocol, "--id", "1")
    with module.Port(device, 115200) as first, module.Port(device, 115200) as second:
        # The library would close the first record before opening the
        # second; the first Port must not hand out the freed handle.
        assert first.closed
        with pytest.raises(module.PortClosedError, match="another Port opened the same device"):
            first.read_byte(1, 0x30)
        first.close()
        assert second.read_byte(1, 0x30) == 0


def test_reopening_under_another_name_of_the_device_closes_the_earlier_port(
        buses, module, protocol, tmp_path):
    # On Linux the library knows a port by its device after following links,
    # whatever the name's length, as a /dev/serial/by-id name leads to ttyUSB0.
    device = buses.start(protocol, "--id", "1")
    link = tmp_path / "usb-Example_Adapters_USB_Serial_Cable_EX123456-if00-port0"
    link.symlink_to(device)
    with module.Port(str(link), 115200) as first, module.Port(device, 115200) as second:
        assert first.closed
        with pytest.raises(module.ServoError):
            first.read_byte(1, 0x30)
        assert second.read_byte(1, 0x30) == 0
    with module.Port(device, 115200) as first, module.Port(str(link), 115200) as second:
        assert first.closed and not second.closed


def test_a_device_that_is_not_there_raises(module, tmp_path):
    with pytest.raises(module.ServoError, match="could not open"):
        module.Port(str(tmp_path / "no-such-tty"), 115200)


@pytest.mark.parametrize("protocol, flag_or_command, payload, answer", [
    ("rs", 0x0F, b"\x2a\x02\x00", "FD DF 01 00 2A 02 01 34 12 0E"),
    ("b3m", 0x03, b"\x2a\x02", "07 83 00 01 34 12 D1"),
])
def test_raw_send_and_receive(open_bus, protocol, flag_or_command, payload, answer):
    port = open_bus("--id", "1", "--memory", "1:0x2A=0x34,0x12")
    port.send(1, flag_or_command, payload)
    assert port.receive() == bytes.fromhex(answer)


def test_receive_without_a_reply_times_out_empty(open_bus, module):
    port = open_bus("--id", "1")
    with pytest.raises(module.ServoError) as caught:
        port.receive(timeout_ms=50)
    assert caught.value.names == ("Timeout",) and caught.value.received == b""


@pytest.mark.parametrize("protocol, flag_or_command, payload", [
    ("rs", 0x0F, b"\x30\x01\x00"),
    ("b3m", 0x03, b"\x30\x01"),
])
def test_failed_receive_keeps_what_came(open_bus, module, flag_or_command, payload):
    port = open_bus("--id", "1", "--fault", "1:cut=4")
    port.send(1, flag_or_command, payload)
    with pytest.raises(module.ServoError) as caught:
        port.receive()
    assert "Timeout" in caught.value.names
    assert len(caught.value.received) == 4


def test_baud_rate_change(open_bus, module, buses, protocol):
    port = open_bus("--id", "1")
    port.change_baudrate(57600)
    assert port.baudrate == 57600
    assert port.read_byte(1, 0x30) == 0
    port.baudrate = 19200  # as pyserial's: the line's rate changes
    assert port.baudrate == 19200 and port.read_byte(1, 0x30) == 0
    fd = os.open(port.device, os.O_RDWR | os.O_NOCTTY)
    try:
        # The line's own rate, as the kernel keeps it (struct termios2).
        settings = fcntl.ioctl(fd, TCGETS2, bytes(44))
        assert struct.unpack_from("<II", settings, 36) == (19200, 19200)
    finally:
        os.close(fd)
    with pytest.raises(module.ServoError, match="refused 0 baud"):
        port.change_baudrate(0)
    assert port.baudrate == 0


@pytest.mark.parametrize("protocol, baudrate, count, milliseconds", [
    ("b3m", 300, 12, 400),
    ("b3m", 900, 1, 11),
    ("b3m", 115200, 0, 0),
])
def test_timeout_estimate_follows_the_rate(open_bus, baudrate, count, milliseconds):
    port = open_bus("--id", "1")
    port.change_baudrate(baudrate)
    assert port.timeout_estimate(count) == milliseconds


@pytest.mark.parametrize("protocol", ["b3m"])
def test_timeout_estimate_after_a_refused_rate(open_bus):
    port = open_bus("--id", "1")
    with pytest.raises(dunmere.ServoError):
        port.change_baudrate(0)
    assert port.timeout_estimate(100) == 0
    port.close()
    with pytest.raises(dunmere.PortClosedError):
        port.timeout_estimate(100)


@pytest.mark.parametrize("call, error", [
    (lambda port: port.read(256, 0x30, 1), ValueError),
    (lambda port: port.read(1, 0x100, 1), ValueError),
    (lambda port: port.read(1, 0x30, 1, timeout_ms=0), ValueError),
    (lambda port: port.write_word(1, 0x30, 0x10000), ValueError),
    (lambda port: port.write_byte(1, 0x30, -1), ValueError),
    (lambda port: port.write(1, 0x30, 3), TypeError),
    (lambda port: port.ping(1.0), TypeError),
    (lambda port: port.send(1, 0x100, b"\x00\x00\x00"), ValueError),
], ids=["id", "address", "budget", "word", "byte", "data as int", "id as float", "flag"])
def test_values_that_do_not_fit_are_refused_before_the_call(open_bus, call, error):
    # ctypes would cut them to fit and address another servo or register.
    port = open_bus("--id", "0", "--id", "1")
    with pytest.raises(error):
        call(port)
    assert port.read(0, 0x30, 2) == port.read(1, 0x30, 2) == b"\x00\x00"
