"""The benchmark's packets on the wire, for both protocols: the word read at
address 0x2A (of servo 1 unless another is named), the reply's size and the
check that a reply is the one asked for (the responder answers with the ID
and the address as the two data bytes), and the control loop's synchronised
write. Framed by the tests' own oracles (tests/oracle), not the package's or
the libraries' code, as the benchmark's C side frames them on its own."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "oracle"))

import b3m_oracle  # noqa: E402
import rs_oracle  # noqa: E402

ID = 1
ADDRESS = 0x2A
WORD = 2


def rs_request(servo=ID):
    return rs_oracle.read_request(servo, ADDRESS, WORD)


def b3m_request(servo=ID):
    return b3m_oracle.read_request(servo, ADDRESS, WORD)


# protocol: (request, reply size, offset of the two data bytes)
FRAMES = {
    "RS": (rs_request(), rs_oracle.FRAME_BYTES + WORD, rs_oracle.DATA_OFFSET),
    "B3M": (b3m_request(), b3m_oracle.FRAME_BYTES + WORD, b3m_oracle.DATA_OFFSET),
}
REQUESTS = {"RS": rs_request, "B3M": b3m_request}
# (address, [(ID, word)...]): one word to each servo, low byte first.
SYNC_WRITES = {"RS": rs_oracle.sync_write, "B3M": b3m_oracle.sync_write}


def right(reply, data_at, servo=ID):
    return reply[data_at:data_at + 2] == bytes([servo, ADDRESS])
