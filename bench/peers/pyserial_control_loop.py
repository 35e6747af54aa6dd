"""The control loop as a Python user writes it with pyserial: each cycle a
word read of each of six servos (empty the input, write the request, read
the reply with a timeout), then one synchronised write of their goals.

    pyserial_control_loop.py DEVICE RS|B3M BATCH RATE

One transaction of the rounds is one whole cycle."""

import sys

from frames import FRAMES, REQUESTS, SYNC_WRITES, right
from measure import serve_rounds, skip

SERVOS = range(1, 7)
GOAL_ADDRESS = 0x30


def main():
    device, protocol, batch, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    try:
        import serial
    except ImportError:
        skip("pyserial is not installed for %s" % sys.executable)
    _, reply_size, data_at = FRAMES[protocol]
    requests = {servo: REQUESTS[protocol](servo) for servo in SERVOS}
    sync_write = SYNC_WRITES[protocol]
    line = serial.Serial(device, rate, timeout=0.1)
    cycle = [0]

    def transaction():
        ok = True
        for servo in SERVOS:
            line.reset_input_buffer()
            line.write(requests[servo])
            ok = right(line.read(reply_size), data_at, servo) and ok
        cycle[0] += 1
        goals = [(servo, (cycle[0] + servo) & 0xFFFF) for servo in SERVOS]
        line.write(sync_write(GOAL_ADDRESS, goals))
        return ok

    serve_rounds(batch, transaction)
    line.close()


if __name__ == "__main__":
    main()
