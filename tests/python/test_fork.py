"""A child made by fork() while another thread of the parent is inside a
call on a port: its locks start free, so nothing in the child waits on a
thread it does not have, and the port it inherited stays the parent's. A
line call on it fails at once with words that say why; close works."""

import os
import threading
import time

import pytest


def _child(port, module):
    """The child's checks; its exit status says which failed."""
    start = time.monotonic()
    try:
        port.read_word(1, 0x30, timeout_ms=200)
        return 3
    except module.PortInheritedError as error:
        if "opened by the parent process" not in str(error) or error.names != ("PortError",):
            return 4
    # At once, not after the read's budget nor behind the parent's call.
    if time.monotonic() - start > 0.15:
        return 5
    if not port.active():
        return 6
    port.close()
    return 0


def _wait(pid, bound_s):
    until = time.monotonic() + bound_s
    while time.monotonic() < until:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            return os.waitstatus_to_exitcode(status)
        time.sleep(0.005)
    os.kill(pid, 9)
    os.waitpid(pid, 0)
    return None


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork() here")
def test_a_child_forked_during_a_call_never_waits_on_its_parent(open_bus, module):
    # A silent servo: the other thread's reads wait out their budget inside
    # the library, holding the port's gate.
    port = open_bus("--id", "1", "--fault", "1:silent")
    stop = threading.Event()

    def reading():
        while not stop.is_set():
            try:
                port.read_word(1, 0x30, timeout_ms=40)
            except module.ServoError:
                pass

    reader = threading.Thread(target=reading)
    reader.start()
    try:
        for round_ in range(10):
            time.sleep(0.005 + 0.003 * round_)
            pid = os.fork()
            if pid == 0:
                code = 1
                try:
                    code = _child(port, module)
                finally:
                    os._exit(code)
            assert _wait(pid, 5) == 0, "round %d" % round_
    finally:
        stop.set()
        reader.join()
    # The parent's port is as it was.
    assert port.active()
