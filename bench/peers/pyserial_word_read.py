"""The word read as a Python user writes it with pyserial: empty the input,
write the request, read the reply with a timeout.

    pyserial_word_read.py DEVICE RS|B3M BATCH [RATE]

RATE (baud, 1000000 if not given) matters on a line that takes time, such as
a virtual bus that times its bytes."""

import sys

from frames import FRAMES, right
from measure import serve_rounds, skip


def main():
    device, protocol, batch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    rate = int(sys.argv[4]) if len(sys.argv) > 4 else 1000000
    try:
        import serial
    except ImportError:
        skip("pyserial is not installed for %s" % sys.executable)
    request, reply_size, data_at = FRAMES[protocol]
    line = serial.Serial(device, rate, timeout=0.1)

    def transaction():
        line.reset_input_buffer()
        line.write(request)
        return right(line.read(reply_size), data_at)

    serve_rounds(batch, transaction)
    line.close()


if __name__ == "__main__":
    main()
