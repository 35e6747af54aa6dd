"""Ctrl-C during a long call: KeyboardInterrupt at once, whatever the
budget; the port is not used again until the interrupted call has ended in
the library, and then works."""

import contextlib
import json
import signal
import subprocess
import sys
import time
from pathlib import Path

import pytest

CHILD = Path(__file__).resolve().parent / "interrupted_call.py"
BUDGET_S = 3.0


@contextlib.contextmanager
def child_process(*args):
    """A Python child running ``args``, killed and reaped at the end."""
    child = subprocess.Popen([sys.executable, *args], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    try:
        yield child
    finally:
        child.kill()
        child.wait()
        child.stdout.close()
        child.stderr.close()


def interrupt_when_ready(child):
    """Sends SIGINT a moment after the child says it starts its read; the
    child's JSON line that follows, and when the signal went."""
    assert child.stdout.readline().strip() == "ready"
    time.sleep(0.2)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    line = child.stdout.readline()
    assert line, child.stderr.read()
    return sent, json.loads(line)


@pytest.mark.parametrize("protocol", ["rs"])
def test_ctrl_c_ends_a_long_read_at_once_and_the_port_works_after_it(buses, module, protocol):
    device = buses.start(protocol, "--id", "1", "--fault", "1:silent",
                         "--id", "2", "--memory", "2:0x2A=0x34,0x12")
    with child_process(str(CHILD), module.__name__, device, str(int(BUDGET_S * 1000))) as child:
        sent, first = interrupt_when_ready(child)
        # Well before the budget (it used to take all of it).
        assert first["interrupted"] - sent < BUDGET_S / 4, first
        # The next call went out only after the interrupted one's budget,
        # and got its own reply.
        assert first["next_done"] - first["started"] >= BUDGET_S
        assert first["value"] == 0x1234

        sent, second = interrupt_when_ready(child)
        assert second["interrupted"] - sent < BUDGET_S / 4, second
        assert second["closed"] - sent < BUDGET_S / 4, second
        assert second["reopened"] - second["started"] >= BUDGET_S
        assert second["value"] == 0x1234
        assert child.wait(timeout=30) == 0, child.stderr.read()


SHORT_CALLS = r"""
import json, sys, time
sys.path.insert(0, sys.argv[1])
module = __import__(sys.argv[2])
port = module.Port(sys.argv[3], 115200)
print("ready", flush=True)
try:
    while True:
        try:
            port.read_word(1, 0x2A, timeout_ms=int(sys.argv[4]))
        except module.ServoTimeout:
            pass
except KeyboardInterrupt:
    print(json.dumps({"interrupted": time.monotonic()}), flush=True)
    port.close()
"""


@pytest.mark.parametrize("protocol", ["rs"])
def test_ctrl_c_during_short_calls_on_the_main_thread_ends_within_their_budget(
        buses, module, protocol):
    # Calls this short run on the main thread itself; Ctrl-C takes effect
    # when the one under way returns.
    budget_ms = 200
    device = buses.start(protocol, "--id", "1", "--fault", "1:silent")
    with child_process("-c", SHORT_CALLS, str(Path(__file__).resolve().parents[2] / "python"),
                       module.__name__, device, str(budget_ms)) as child:
        sent, said = interrupt_when_ready(child)
        # After at most the budget of the call under way, well before twice it.
        assert said["interrupted"] - sent < 2 * budget_ms / 1000
        assert child.wait(timeout=30) == 0, child.stderr.read()
