"""The RS packet rules as the tests and the benchmark's peers know them,
framed here on their own on purpose, not with the package's or the
libraries' code: the same rules as rs_oracle.h beside it, held to one table
of cases (packet_cases.json) with it."""

COMMAND_HEADER = bytes([0xFA, 0xAF])
RETURN_HEADER = bytes([0xFD, 0xDF])
ID_OFFSET = 2
FLAGS_OFFSET = 3
LENGTH_OFFSET = 5
DATA_OFFSET = 7
HEADER_SIZE = 6
# Headers, ID, flags, address, length, count and checksum.
FRAME_BYTES = 8
ACK_DATA_LENGTH = 18
ACK_SIZE = FRAME_BYTES + ACK_DATA_LENGTH
BROADCAST_ID = 0xFF
FLAG_RETURN_BLOCK = 0x0F
FLAG_ACKNOWLEDGE = 0x09
FLAG_NO_REPLY = 0x00
# ID 0 with no reply: the synchronised write, each block led by its servo.
SYNC_ID = 0


def checksum_of(packet):
    """The checksum a whole packet's last byte must hold: the XOR of every
    byte after the two header bytes and before that last one."""
    check = 0
    for b in packet[ID_OFFSET:-1]:
        check ^= b
    return check


def checksum_ok(packet):
    return len(packet) > 0 and checksum_of(packet) == packet[-1]


def frame_size(packet):
    """A return's size, from its length byte."""
    return FRAME_BYTES + packet[LENGTH_OFFSET]


def header_ok(packet, buffer_size):
    return (len(packet) >= HEADER_SIZE and bytes(packet[:2]) == RETURN_HEADER
            and packet[ID_OFFSET] != BROADCAST_ID and frame_size(packet) <= buffer_size)


def reply_ok(packet, buffer_size):
    return (header_ok(packet, buffer_size) and len(packet) == frame_size(packet)
            and checksum_ok(packet))


def _packet(header, servo, flags, body):
    p = bytes(header) + bytes([servo, flags]) + bytes(body) + b"\x00"
    return p[:-1] + bytes([checksum_of(p)])


def one_block(address, data):
    """Address, length, count 1, then the data: one block, as a write carries
    it and a return answers with it."""
    return [address, len(data), 1] + list(data)


def command_packet(servo, flag, payload):
    """payload: address, length, count and the data blocks."""
    return _packet(COMMAND_HEADER, servo, flag, payload)


def read_request(servo, address, length):
    return command_packet(servo, FLAG_RETURN_BLOCK, [address, length, 0])


def write_request(servo, flag, address, data):
    return command_packet(servo, flag, one_block(address, data))


def ping_request(servo):
    return command_packet(servo, FLAG_ACKNOWLEDGE, [0, 0, 1])


def sync_write(address, words):
    """One word, low byte first, to each servo of (ID, word) pairs."""
    payload = [address, 3, len(words)]
    for servo, word in words:
        payload += [servo, word & 0xFF, word >> 8]
    return command_packet(SYNC_ID, FLAG_NO_REPLY, payload)


def return_packet(servo, flags, address, data):
    return _packet(RETURN_HEADER, servo, flags, one_block(address, data))


def acknowledgement(servo, flags=0):
    return return_packet(servo, flags, 0, [0] * ACK_DATA_LENGTH)
