"""Closing a port that another thread is using: the close waits for the call
to end (the library frees the port's record), new calls are refused at once,
and opening the same device again closes the earlier Port the same way."""

import threading
import time

import pytest


def wait_until(condition, what):
    deadline = time.monotonic() + 10
    while not condition():
        assert time.monotonic() < deadline, "never: " + what
        time.sleep(0.001)


def read_in_a_thread(port, events, results):
    def read():
        try:
            results.append(port.read_word(1, 0x2A, timeout_ms=5000))
        except Exception as error:  # noqa: BLE001 - the test looks at it
            results.append(error)
        events.append("read ended")

    thread = threading.Thread(target=read)
    thread.start()
    wait_until(lambda: port._gate.inside == 1, "the read began")
    return thread


def test_close_waits_for_a_call_in_another_thread(open_bus, module):
    port = open_bus("--id", "1", "--memory", "1:0x2A=0x34,0x12", "--fault", "1:delay=300")
    events, results = [], []
    reader = read_in_a_thread(port, events, results)
    closer = threading.Thread(target=lambda: (port.close(), events.append("closed")))
    closer.start()
    wait_until(lambda: port.closed, "the close began")
    # While the close waits, a new call is refused at once.
    with pytest.raises(module.PortClosedError):
        port.read_word(1, 0x2A)
    reader.join(10), closer.join(10)
    assert events == ["read ended", "closed"]
    assert results == [0x1234]


def test_reopening_the_device_waits_for_the_earlier_ports_call(buses, module, protocol):
    device = buses.start(protocol, "--id", "1", "--memory", "1:0x2A=0x34,0x12",
                         "--fault", "1:delay=300")
    first = module.Port(device, 115200)
    events, results = [], []
    reader = read_in_a_thread(first, events, results)
    with module.Port(device, 115200) as second:
        events.append("reopened")
        reader.join(10)
        assert events == ["read ended", "reopened"] and results == [0x1234]
        assert first.closed and second.read_word(1, 0x2A, timeout_ms=5000) == 0x1234


def test_close_refuses_the_waiting_calls_and_waits_only_for_the_one_inside(open_bus, module):
    port = open_bus("--id", "1", "--fault", "1:silent")
    budget_s, results = 0.3, []

    def read():
        try:
            port.read(1, 0x2A, 2, timeout_ms=int(budget_s * 1000))
        except Exception as error:  # noqa: BLE001 - the test looks at it
            results.append(type(error).__name__)

    readers = [threading.Thread(target=read) for _ in range(6)]
    for reader in readers:
        reader.start()
    wait_until(lambda: port._gate.inside == 1, "a read began")
    time.sleep(0.05)  # the others wait behind it
    started = time.monotonic()
    port.close()
    took = time.monotonic() - started
    for reader in readers:
        reader.join(10)
    # One budget at most, not one after another (it used to take six).
    assert took < 2 * budget_s
    assert sorted(results) == ["PortClosedError"] * 5 + ["ServoTimeout"]
