"""Arguments checked before anything is sent: lengths out of the protocol's
range are a ValueError naming the range, str where bytes are needed a
TypeError saying so, budgets of 0 or less refused; signed words."""

import re

import pytest


# (protocol, call, allowed): each call at the edge of its range goes through
# to the servo, one past it is refused here with the range in the message.
EDGES = [
    ("rs", "read", lambda port, n: port.read(1, 0x00, n), (1, 180)),
    ("rs", "write", lambda port, n: port.write(1, 0x00, bytes(n)), (1, 177)),
    ("b3m", "read", lambda port, n: port.read(1, 0x00, n), (0, 247)),
    ("b3m", "write at 0", lambda port, n: port.write(1, 0x00, bytes(n)), (0, 247)),
    ("b3m", "write at 240", lambda port, n: port.write(1, 240, bytes(n)), (0, 7)),
]


@pytest.mark.parametrize("protocol, call, allowed", [(p, c, a) for p, _, c, a in EDGES],
                         ids=["%s %s" % (p, name) for p, name, _, _ in EDGES])
def test_lengths_at_the_edge_pass_and_past_it_are_refused_naming_the_range(
        open_bus, protocol, call, allowed):
    port = open_bus("--id", "1")
    low, high = allowed
    call(port, high)
    if low > 0 or protocol == "b3m":
        call(port, low)
    for length in (low - 1, high + 1):
        if length < 0 and "write" in call.__code__.co_names:
            continue  # no bytes object is shorter than empty
        with pytest.raises(ValueError, match=r"\b%d to %d bytes" % (low, high)):
            call(port, length)
    assert port.last_status == 0  # the last call that went out was clean


# (protocol, call, what the refusal says): refused before anything is sent,
# naming the range; the write's first byte never lands.
PAST_255 = "may not run past address 255 (address plus length at most 256)"
PAST_THE_END = [
    ("rs", "write", lambda port: port.write(1, 255, b"\xaa\xbb"), PAST_255 + ": 2 bytes from 0xFF"),
    ("rs", "write_word", lambda port: port.write_word(1, 255, 0xBBAA), PAST_255),
    ("rs", "sync_write", lambda port: port.sync_write(250, {1: bytes(7), 2: bytes(7)}), PAST_255),
    ("rs", "read", lambda port: port.read(1, 200, 100), PAST_255 + ": 100 bytes from 0xC8"),
    ("rs", "read_word", lambda port: port.read_word(1, 255), PAST_255),
    ("b3m", "read", lambda port: port.read(1, 250, 7), PAST_255),
    ("b3m", "read_word", lambda port: port.read_word(1, 255), PAST_255),
    ("b3m", "sync_write", lambda port: port.sync_write(240, {1: bytes(8), 2: bytes(8)}),
     "takes 0 to 7 bytes (up to address 247), not 8"),
]


@pytest.mark.parametrize("protocol, call, message", [(p, c, m) for p, _, c, m in PAST_THE_END],
                         ids=["%s %s" % (p, name) for p, name, _, _ in PAST_THE_END])
def test_requests_past_the_last_address_are_refused_before_sending(open_bus, call, message):
    port = open_bus("--id", "1", "--id", "2")
    with pytest.raises(ValueError, match=re.escape(message)):
        call(port)
    assert port.read(1, 240, 16) == port.read(2, 240, 16) == bytes(16)
    assert port.last_status == 0


@pytest.mark.parametrize("protocol, calls", [
    ("rs", [lambda port: port.write(1, 255, b"\x5a"), lambda port: port.read(1, 76, 180),
            lambda port: port.read_word(1, 254)]),
    ("b3m", [lambda port: port.write(1, 246, b"\x5a"), lambda port: port.read(1, 9, 247),
             lambda port: port.read_byte(1, 255)]),
], ids=["rs", "b3m"])
def test_requests_that_end_at_the_last_address_go_through(open_bus, calls):
    port = open_bus("--id", "1")
    for call in calls:
        call(port)
        assert port.last_status == 0


@pytest.mark.parametrize("protocol, call", [
    ("rs", lambda port: port.send(1, 0x03, bytes(181))),
    ("rs", lambda port: port.send(1, 0x03, b"\x00\x00")),
    ("b3m", lambda port: port.send(1, 0x03, bytes(251))),
    ("rs", lambda port: port.receive(5)),
    ("b3m", lambda port: port.receive(4)),
    ("rs", lambda port: port.sync_write(0x30, {servo: bytes(60) for servo in range(1, 5)})),
    ("b3m", lambda port: port.sync_write(0x30, {servo: bytes(64) for servo in range(1, 5)})),
], ids=["rs payload too long", "rs payload too short", "b3m payload too long",
        "rs receive buffer too small", "b3m receive buffer too small",
        "rs synchronised write too long", "b3m synchronised write too long"])
def test_packet_sizes_out_of_range_are_value_errors(open_bus, call):
    port = open_bus("--id", "1")
    with pytest.raises(ValueError):
        call(port)


@pytest.mark.parametrize("call", [
    lambda port: port.write(1, 0x30, "ab"),
    lambda port: port.send(1, 0x03, "\x30\x01\x00"),
    lambda port: port.sync_write(0x30, {1: "a", 2: "b"}),
], ids=["write", "send", "sync_write"])
def test_str_where_bytes_are_needed_says_so(open_bus, call):
    port = open_bus("--id", "1", "--id", "2")
    with pytest.raises(TypeError, match="must be bytes, not str"):
        call(port)
    assert port.read(1, 0x30, 2) == b"\x00\x00"


@pytest.mark.parametrize("budget", [0, -1])
def test_budgets_of_zero_or_less_are_refused_everywhere(buses, module, protocol, open_bus, budget):
    port = open_bus("--id", "1")
    with pytest.raises(ValueError, match="timeout_ms must be from 1"):
        port.read_byte(1, 0x30, timeout_ms=budget)
    with pytest.raises(ValueError, match="timeout_ms must be from 1"):
        port.timeout_ms = budget
    assert port.timeout_ms == 100
    with pytest.raises(ValueError, match="timeout_ms must be from 1"):
        module.Port(buses.start(protocol, "--id", "1"), 115200, timeout_ms=budget)


@pytest.mark.parametrize("value, stored", [
    (-1, b"\xff\xff"), (-32768, b"\x00\x80"), (32767, b"\xff\x7f"), (-300, b"\xd4\xfe")])
def test_signed_words_round_trip(open_bus, value, stored):
    port = open_bus("--id", "1")
    port.write_word(1, 0x30, value, signed=True)
    assert port.read(1, 0x30, 2) == stored
    assert port.read_word(1, 0x30, signed=True) == value
    assert port.read_word(1, 0x30) == int.from_bytes(stored, "little")


@pytest.mark.parametrize("value, signed, message", [
    (-1, False, "pass signed=True"),
    (0x8000, True, "from -32768 to 32767"),
    (-32769, True, "from -32768 to 32767"),
    (0x10000, False, "from 0 to 65535"),
])
def test_words_out_of_range_are_refused(open_bus, value, signed, message):
    port = open_bus("--id", "1")
    with pytest.raises(ValueError, match=message):
        port.write_word(1, 0x30, value, signed=signed)
    assert port.read(1, 0x30, 2) == b"\x00\x00"
