"""The B3M packet rules as the tests and the benchmark's peers know them,
framed here on their own on purpose, not with the package's or the
libraries' code: the same rules as b3m_oracle.h beside it, held to one table
of cases (packet_cases.json) with it."""

COMMAND_OFFSET = 1
STATUS_OFFSET = 2
ID_OFFSET = 3
DATA_OFFSET = 4
# Size, command, option or status, ID and checksum.
FRAME_BYTES = 5
ACK_SIZE = FRAME_BYTES
NO_SIZE = 0xFF
OPTION = 0x80
REPLY_BIT = 0x80
READ = 0x03
WRITE = 0x04
BROADCAST_ID = 0xFF


def checksum_of(packet):
    """The checksum a whole packet's last byte must hold: the low eight bits
    of the sum of every byte before it."""
    return sum(packet[:-1]) & 0xFF


def checksum_ok(packet):
    return len(packet) > 0 and checksum_of(packet) == packet[-1]


def size_ok(size, buffer_size):
    return size != NO_SIZE and FRAME_BYTES <= size <= buffer_size


# A reply's size is known from its first byte: that byte is its header.
HEADER_SIZE = 1


def frame_size(packet):
    return packet[0]


def header_ok(packet, buffer_size):
    return len(packet) >= HEADER_SIZE and size_ok(packet[0], buffer_size)


def reply_ok(packet, buffer_size):
    return (header_ok(packet, buffer_size) and len(packet) == frame_size(packet)
            and checksum_ok(packet))


def _packet(command, third, servo, data):
    p = bytes([len(data) + FRAME_BYTES, command, third, servo]) + bytes(data) + b"\x00"
    return p[:-1] + bytes([checksum_of(p)])


def command_packet(command, servo, payload):
    return _packet(command, OPTION, servo, payload)


def read_request(servo, address, length):
    return command_packet(READ, servo, [address, length])


def write_request(servo, address, data):
    return command_packet(WRITE, servo, list(data) + [address, 1])


def sync_write(address, words):
    """One word, low byte first, to each servo of (ID, word) pairs: the first
    servo's ID stands where a write's ID does."""
    blocks = []
    for servo, word in words:
        blocks += [servo, word & 0xFF, word >> 8]
    return command_packet(WRITE, blocks[0], blocks[1:] + [address, len(words)])


def reply_packet(command, servo, data=(), servo_status=0):
    """A servo's reply to `command`, the command answered."""
    return _packet(command | REPLY_BIT, servo_status, servo, data)


def acknowledgement(servo, servo_status=0):
    return reply_packet(WRITE, servo, [], servo_status)
