"""What a Port tells about failures and about the servo's status: failures
raise ServoError with the status word decoded; a success keeps the servo's
byte and the late mark in last_status without raising."""

import ctypes
import threading

import pytest


@pytest.mark.parametrize("protocol, fault, flag", [
    (protocol, fault, flag)
    for protocol in ("rs", "b3m")
    for fault, flag in [("silent", "Timeout"), ("checksum", "ChecksumError"),
                        ("id=9", "IdMismatch"), ("cut=3", "Timeout")]
] + [("b3m", "command=0x84", "HeaderError")])
def test_a_bad_reply_raises_with_its_flag(open_bus, module, fault, flag):
    port = open_bus("--id", "1", "--fault", "1:" + fault)
    with pytest.raises(module.ServoError) as caught:
        port.read_word(1, 0x30)
    error = caught.value
    assert flag in error.names
    assert error.flags & module.StatusFlag[flag]
    assert error.status == int(error.flags) == int(port.last_status)
    assert flag in str(error) and error.operation.endswith("_ReadWordData")


def test_a_read_from_the_broadcast_id_raises_with_its_one_flag(open_bus, module):
    port = open_bus("--id", "1")
    with pytest.raises(module.ServoError) as caught:
        port.read(255, 0x30, 1)
    assert caught.value.names == ("BroadcastRead",)


def test_ping_of_the_broadcast_id(open_bus, module, protocol):
    port = open_bus("--id", "1")
    if protocol == "b3m":  # a read in disguise: refused before anything is sent
        with pytest.raises(module.ServoError) as caught:
            port.ping(255)
        assert caught.value.names == ("BroadcastRead",)
    else:  # no servo answers the broadcast ID
        assert port.ping(255) is False


def test_servo_status_byte_comes_back_on_success(open_bus, module):
    port = open_bus("--id", "1", "--memory", "1:0x30=0x07", "--fault", "1:status=0x24")
    assert port.read_byte(1, 0x30) == 7
    assert port.last_status.device_status == 0x24
    assert port.last_status.names == () and not port.last_status.late
    port.write_byte(1, 0x30, 8)
    assert port.last_status.device_status == 0x24


def test_servo_status_byte_comes_back_on_failure(open_bus, module):
    port = open_bus("--id", "1", "--fault", "1:status=0x24,id=9")
    with pytest.raises(module.ServoError) as caught:
        port.read_byte(1, 0x30)
    assert caught.value.device_status == 0x24
    assert "IdMismatch" in caught.value.names
    assert "servo status 0x24" in str(caught.value)


def test_late_reply_is_a_success_marked_late(open_bus, module, protocol):
    # A reply that comes whole but after the budget cannot be timed reliably
    # on a shared machine, so the library's answer is staged: the read
    # succeeds with Timeout and a servo byte in the word.
    port = open_bus("--id", "1")
    real = port._functions["ReadWordData"]

    @ctypes.CFUNCTYPE(real.restype, *real.argtypes)
    def late_read(handle, servo, address, destination, budget, status):
        ctypes.memmove(destination, b"\x34\x12", 2)
        status[0] = 0x0100 | 0x02
        return True

    port._functions = dict(port._functions, ReadWordData=late_read)
    assert port.read_word(1, 0x30) == 0x1234
    assert port.last_status.late and port.last_status.device_status == 2
    assert port.last_status.names == ("Timeout",)


def test_budget_is_the_ports_unless_the_call_gives_one(open_bus, module):
    port = open_bus("--id", "1", "--fault", "1:delay=300", timeout_ms=3000)
    assert port.read_byte(1, 0x30) == 0
    with pytest.raises(module.ServoError) as caught:
        port.read_byte(1, 0x30, timeout_ms=100)
    assert caught.value.names == ("Timeout",)


def test_last_status_is_each_threads_own(open_bus):
    port = open_bus("--id", "1", "--id", "2", "--fault", "1:status=0x01",
                    "--fault", "2:status=0x02")
    seen = {1: set(), 2: set()}

    def reader(servo):
        for _ in range(25):
            port.read_byte(servo, 0x30)
            seen[servo].add(port.last_status.device_status)

    threads = [threading.Thread(target=reader, args=(servo,)) for servo in (1, 2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert seen == {1: {0x01}, 2: {0x02}}
