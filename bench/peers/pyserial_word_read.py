"""The word read as a Python user writes it with pyserial: empty the input,
write the request, read the reply with a timeout.

    pyserial_word_read.py DEVICE RS|B3M BATCH"""

import sys

from measure import serve_rounds, skip
from word_read_frames import FRAMES, right


def main():
    device, protocol, batch = sys.argv[1], sys.argv[2], int(sys.argv[3])
    try:
        import serial
    except ImportError:
        skip("pyserial is not installed for %s" % sys.executable)
    request, reply_size, data_at = FRAMES[protocol]
    line = serial.Serial(device, 1000000, timeout=0.1)

    def transaction():
        line.reset_input_buffer()
        line.write(request)
        return right(line.read(reply_size), data_at)

    serve_rounds(batch, transaction)
    line.close()


if __name__ == "__main__":
    main()
