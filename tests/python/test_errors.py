"""What the exceptions are: a timeout told apart by its type, and every
error surviving pickle and copy, as it must to leave a worker process."""

import concurrent.futures
import copy
import multiprocessing
import pickle

import pytest

import kovent
from _servo_bus.open_failure import PortOpenError
from _servo_bus.status import (PortClosedError, PortInheritedError, PortLostError, ServoError,
                               ServoTimeout, failure)


@pytest.mark.parametrize("fault, kind", [
    ("silent", ServoTimeout),
    ("cut=3", ServoTimeout),           # part of the reply, the rest never came
    ("delay=300", ServoTimeout),
    ("checksum", ServoError),
    ("id=9", ServoError),
], ids=["silent", "cut short", "too slow", "bad checksum", "wrong ID"])
def test_a_timeout_is_told_apart_by_its_type(open_bus, module, fault, kind):
    port = open_bus("--id", "1", "--fault", "1:" + fault)
    with pytest.raises(module.ServoError) as caught:
        port.read_word(1, 0x30, timeout_ms=100)
    assert type(caught.value) is kind
    assert isinstance(caught.value, module.ServoError)


@pytest.mark.parametrize("status, kind", [
    (0x0100, ServoTimeout),
    (0x0104, ServoTimeout),            # with the servo's own byte
    (0x2100, ServoError),              # late and from another ID: the ID is the fault
    (0x0300, ServoError),              # late and corrupt
    (0x0400, ServoError),
])
def test_which_status_words_are_timeouts(status, kind):
    assert type(failure("RS_ReadWordData", status)) is kind


def errors():
    return {
        "ServoError": ServoError("RS_ReadWordData", 0x2204, details="id=1, address=0x30"),
        "ServoTimeout": failure("RS_RxPacket", 0x0100, details="size=256", received=b"\xfd\xdf"),
        "PortClosedError": PortClosedError("/dev/ttyUSB0", "RS_Ping", " (closed)"),
        "PortInheritedError": PortInheritedError("/dev/ttyUSB0", "RS_Ping"),
        "PortLostError": PortLostError("RS_ReadWordData", 0x0400, "/dev/ttyUSB0",
                                       details="id=1, address=0x30"),
        "PortOpenError": PortOpenError("RS_OpenPort", "/dev/ttyUSB9", 115200, 2, system="Linux"),
        "PortOpenError on Windows": PortOpenError("RS_OpenPort", "COM3", 115200, 5,
                                                  system="Windows"),
    }


ATTRIBUTES = ("args", "operation", "status", "flags", "names", "device_status", "received")


@pytest.mark.parametrize("name", sorted(errors()))
@pytest.mark.parametrize("how", [lambda e: pickle.loads(pickle.dumps(e)),
                                 lambda e: pickle.loads(pickle.dumps(e, protocol=2)),
                                 copy.copy, copy.deepcopy],
                         ids=["pickle", "pickle protocol 2", "copy", "deepcopy"])
def test_errors_survive_pickle_and_copy(name, how):
    error = errors()[name]
    again = how(error)
    assert type(again) is type(error) and str(again) == str(error)
    for attribute in ATTRIBUTES:
        assert getattr(again, attribute) == getattr(error, attribute), attribute
    if hasattr(error, "device"):
        assert again.device == error.device
    if isinstance(error, OSError):
        for attribute in ("errno", "winerror", "strerror", "filename", "kind", "baudrate"):
            assert getattr(again, attribute) == getattr(error, attribute), attribute


def read_silent_servo(device, library):
    with kovent.Port(device, 115200, library=library) as port:
        port.read_word(1, 0x30, timeout_ms=30)


@pytest.mark.parametrize("protocol", ["rs"])
def test_a_failure_in_a_worker_process_reaches_the_caller_whole(module, buses):
    device = buses.start("rs", "--id", "1", "--fault", "1:silent")
    context = multiprocessing.get_context("fork")
    with concurrent.futures.ProcessPoolExecutor(1, mp_context=context) as pool:
        future = pool.submit(read_silent_servo, device, module.load_library().path)
        with pytest.raises(kovent.ServoTimeout) as caught:
            future.result(timeout=30)
    assert caught.value.names == ("Timeout",)
    assert caught.value.operation == "RS_ReadWordData"


@pytest.mark.parametrize("call", [lambda port: port.read_word(1, 0x30, timeout_ms=50),
                                  lambda port: port.write_byte(1, 0x30, 1, timeout_ms=50),
                                  lambda port: port.ping(1, timeout_ms=50)],
                         ids=["read", "write", "ping"])
def test_a_device_that_has_gone_is_named_as_gone(open_bus, buses, module, call):
    port = open_bus("--id", "1")
    call(port)
    buses.stop()
    # The call in flight when the line goes may end as a plain timeout; the
    # next finds the port gone.
    for _ in range(3):
        try:
            call(port)
        except module.PortLostError as error:
            lost = error
            break
        except module.ServoTimeout:
            continue
    else:
        pytest.fail("no call on the stopped bus raised PortLostError")
    assert isinstance(lost, module.ServoError) and "PortError" in lost.names
    assert lost.device == port.device and not port.active()
    assert "%r has gone" % port.device in str(lost)
    # The Port itself is still open, until its owner closes it.
    assert not port.closed
