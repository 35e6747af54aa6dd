"""Run by test_interrupt.py in a process of its own, which the test sends
SIGINT: each time it prints "ready", it starts a long read of a silent
servo, and prints one JSON line of what happened and when (time.monotonic,
which the test's process shares).

    interrupted_call.py MODULE DEVICE BUDGET_MS"""

import json
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "python"))

module = __import__(sys.argv[1])
device, budget = sys.argv[2], int(sys.argv[3])


def say(**what):
    print(json.dumps(what), flush=True)


def interrupted_read(port):
    """The read of silent servo 1, which SIGINT ends; when it did."""
    print("ready", flush=True)
    started = time.monotonic()
    try:
        port.read(1, 0x2A, 2, timeout_ms=budget)
    except KeyboardInterrupt:
        return started, time.monotonic()
    say(error="the read was not interrupted")
    sys.exit(1)


port = module.Port(device, 115200)
started, interrupted = interrupted_read(port)
# The next call waits for the interrupted one to end in the library.
value = port.read_word(2, 0x2A, timeout_ms=budget)
say(started=started, interrupted=interrupted, next_done=time.monotonic(), value=value)

started, interrupted = interrupted_read(port)
# A close does not wait for the interrupted call; a new Port of the device
# does, since the library would free the record under it.
port.close()
closed = time.monotonic()
with module.Port(device, 115200) as again:
    reopened = time.monotonic()
    value = again.read_word(2, 0x2A, timeout_ms=budget)
say(started=started, interrupted=interrupted, closed=closed, reopened=reopened, value=value)
