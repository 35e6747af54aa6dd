"""Servo memory through Port, on a virtual bus of each protocol: what is
written is what the servos hold, in the byte order the servos keep."""

import pytest


def test_block_write_reads_back(open_bus):
    port = open_bus("--id", "1")
    port.write(1, 0x30, b"\x01\x02\x03\xff")
    assert port.read(1, 0x30, 4) == b"\x01\x02\x03\xff"
    assert port.read(1, 0x31, 2) == b"\x02\x03"


def test_word_and_byte_writes_land_low_byte_first(open_bus):
    port = open_bus("--id", "1")
    port.write_word(1, 0x30, 0x1234)
    port.write_byte(1, 0x32, 0xAB)
    assert port.read(1, 0x30, 3) == b"\x34\x12\xab"
    assert port.read_word(1, 0x30) == 0x1234
    assert port.read_byte(1, 0x32) == 0xAB


def test_reads_what_the_servo_was_given(open_bus):
    port = open_bus("--id", "3", "--memory", "3:0x40=0xCD,0xAB,0x7F")
    assert port.read_word(3, 0x40) == 0xABCD
    assert port.read_byte(3, 0x42) == 0x7F
    assert port.last_status == 0


def test_broadcast_write_reaches_every_servo(open_bus):
    port = open_bus("--id", "1", "--id", "2")
    port.write(255, 0x30, b"\x55\x66")
    assert [port.read(servo, 0x30, 2) for servo in (1, 2)] == [b"\x55\x66"] * 2


@pytest.mark.parametrize("parts", [
    {2: b"\x11"},
    {1: b"\x11\x12", 3: b"\x31\x32"},
    {3: b"\x31\x32\x33", 1: b"\x11\x12\x13", 2: b"\x21\x22\x23"},
], ids=["one servo", "two servos", "three servos, unordered"])
def test_sync_write_gives_each_servo_its_own_part(open_bus, parts):
    port = open_bus("--id", "1", "--id", "2", "--id", "3", "--id", "4")
    port.sync_write(0x30, parts)
    length = len(next(iter(parts.values())))
    for servo in (1, 2, 3, 4):
        assert port.read(servo, 0x30, length) == parts.get(servo, bytes(length)), servo


@pytest.mark.parametrize("parts", [
    {},
    {1: b"\x01\x02", 2: b"\x03"},
    {1: b"", 2: b""},
    {1: 7},
    {256: b"\x01"},
], ids=["no servo", "unequal lengths", "no data", "data not bytes", "ID past 255"])
def test_sync_write_refuses_parts_it_cannot_lay_out(open_bus, parts):
    port = open_bus("--id", "1", "--id", "2")
    with pytest.raises((ValueError, TypeError)):
        port.sync_write(0x30, parts)
    assert port.read(1, 0x30, 2) == b"\x00\x00"


@pytest.mark.parametrize("servo, answers", [
    (1, True),
    (2, False),  # silent
    (9, False),  # absent
    (3, False),  # answers garbled
], ids=["present", "silent", "absent", "bad checksum"])
def test_ping_answers_whether_the_servo_answers(open_bus, servo, answers):
    port = open_bus("--id", "1", "--id", "2", "--id", "3",
                    "--fault", "2:silent", "--fault", "3:checksum")
    assert port.ping(servo) is answers
