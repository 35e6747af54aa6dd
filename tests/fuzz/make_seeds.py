#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus: valid and near-valid replies of both
protocols for each receive and transaction, in the input format that
fuzz_input.h reads. The files are committed; run this again after changing
that format or the targets' inputs.

Usage: make_seeds.py [CORPUS_DIR]   (default: corpus/ beside this file)
"""
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "oracle"))

import b3m_oracle  # noqa: E402
import rs_oracle  # noqa: E402

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


def number(v):
    if -4 <= v <= 247:
        return bytes([v + 4])
    if v == INT32_MIN:
        return b"\xfc"
    if v == INT32_MAX:
        return b"\xfd"
    if 0 <= v <= 0xFFFF:
        return b"\xfe" + struct.pack("<H", v)
    return b"\xff" + struct.pack("<i", v)


def u16(v):
    return struct.pack("<H", v)


def gap(ms):
    """The gap byte for a wait of `ms` after the chunk before."""
    quarters = ms * 4
    if quarters == int(quarters) and quarters < 0xC0:
        return int(quarters)
    steps = ms / 25
    assert steps == int(steps) and 1 <= steps <= 0x40, ms
    return 0xBF + int(steps)


def chunks(*timed):
    """(gap in ms, bytes) pairs, each after the one before."""
    out = b""
    for wait, data in timed:
        # A chunk holds at most 255 bytes; the rest follows at once.
        while True:
            out += bytes([gap(wait), len(data[:255])]) + bytes(data[:255])
            data, wait = data[255:], 0
            if not data:
                break
    return out


def at_once(data, wait=1):
    return chunks((wait, data))


def byte_by_byte(data, wait=0.25):
    return chunks(*[(wait, [b]) for b in data])


# Replies framed by the tests' own oracles (tests/oracle), as lists so that
# a seed may change one byte of one.
def rs_reply(servo, flags, address, data):
    return list(rs_oracle.return_packet(servo, flags, address, data))


def rs_ack(servo, flags=0):
    return list(rs_oracle.acknowledgement(servo, flags))


def b3m_reply(command, servo, data=(), status=0):
    return list(b3m_oracle.reply_packet(command, servo, data, status))


def with_byte(packet, at, value):
    p = list(packet)
    p[at] = value
    return p


WORD = rs_reply(1, 0, 0x2A, [0x34, 0x12])
TWENTY = rs_reply(1, 0, 0x10, [0x55] * 20)
NOISE = [0xFF] * 7
B3M_WORD = b3m_reply(0x03, 0, [0x10, 0x27])


def receive(options, size, budget, line, before=0xFFFF, line_bits=0):
    return bytes([options]) + number(size) + number(budget) + u16(before) + bytes([line_bits]) + line


def rs_rx_packet():
    late = chunks((19.5, WORD[:6]), (0.75, WORD[6:]))
    return {
        "word_reply": receive(0, 32, 100, at_once(WORD)),
        "word_reply_in_two_parts": receive(0, 32, 100, chunks((1, WORD[:6]), (2, WORD[6:]))),
        "word_reply_byte_by_byte": receive(0, 32, 100, byte_by_byte(WORD)),
        "whole_but_late": receive(0, 32, 20, late),
        "last_byte_at_deadline": receive(0, 32, 10, chunks((1, WORD[:9]), (9, WORD[9:]))),
        "acknowledgement": receive(0, 32, 50, at_once(rs_ack(3))),
        "no_data_into_8": receive(0, 8, 50, at_once(rs_reply(1, 0, 0x2A, []))),
        "twenty_bytes_into_27": receive(0, 27, 50, at_once(TWENTY)),
        "twenty_bytes_into_28": receive(0, 28, 50, at_once(TWENTY)),
        "servo_flags": receive(0, 32, 50, at_once(rs_reply(1, 0x02, 0x2A, [1, 2]))),
        "checksum_wrong": receive(0, 32, 50, at_once(with_byte(WORD, 9, 0x0F))),
        "broadcast_id": receive(0, 32, 50, at_once(rs_reply(0xFF, 0, 0x2A, [1, 2]))),
        "first_header_byte_wrong": receive(0, 32, 50, at_once(with_byte(WORD, 0, 0xFA))),
        "cut_short": receive(0, 32, 50, at_once(WORD[:8])),
        "noise_then_reply": receive(0, 32, 50, at_once(NOISE + WORD)),
        "silent_line": receive(0, 32, 40, b""),
        "no_count_no_status": receive(0x40 | 0x80, 32, 100, at_once(WORD)),
        "largest_reply": receive(0, 256, 200, at_once(rs_reply(2, 0, 0, [7] * 248))),
        "sealed_by_the_harness": receive(0, 32, 50, at_once(with_byte(WORD, 9, 0)), line_bits=1),
    }


def transaction(op, servo, address, length, budget, data=b"", noise=(), answer=b"",
                options=0, before=0xFFFF, line_bits=0):
    head = (bytes([op, options, servo, address]) + number(length) + number(budget) + u16(before)
            + bytes([line_bits]))
    noise_part = bytes([len(noise)]) + b"".join(chunks((0, n)) for n in noise)
    return head + bytes(data) + noise_part + answer


# Operation numbers of transaction_fuzz.h, as rs_fuzz_table.h takes them.
RS_READ_BLOCK, RS_READ_WORD, RS_READ_BYTE, RS_WRITE_BLOCK, RS_WRITE_WORD, RS_WRITE_BYTE, \
    RS_PING, RS_WRITE_SYNC, RS_TX_PACKET = range(9)


def rs_transaction():
    sync = [0x1E, 2, 2, 0x84, 0x03, 0x90, 0x01]
    return {
        "read_word": transaction(RS_READ_WORD, 1, 0x2A, 2, 100, answer=at_once(WORD)),
        "read_byte": transaction(RS_READ_BYTE, 5, 0x2A, 1, 100,
                                 answer=at_once(rs_reply(5, 0, 0x2A, [0xF4]))),
        "read_block": transaction(RS_READ_BLOCK, 2, 0x10, 4, 100,
                                  answer=at_once(rs_reply(2, 0, 0x10, [1, 2, 3, 4]))),
        "read_after_noise": transaction(RS_READ_WORD, 1, 0x2A, 2, 100, noise=[NOISE, [0xFD, 0xDF]],
                                        answer=at_once(WORD)),
        "read_from_other_id": transaction(RS_READ_WORD, 2, 0x2A, 2, 100, answer=at_once(WORD)),
        "read_late": transaction(RS_READ_WORD, 1, 0x2A, 2, 20,
                                 answer=chunks((19.5, WORD[:6]), (0.75, WORD[6:]))),
        "write_word": transaction(RS_WRITE_WORD, 1, 0x1E, 2, 100, data=[0x84, 0x03],
                                  answer=at_once(rs_ack(1))),
        "write_byte": transaction(RS_WRITE_BYTE, 1, 0x1E, 1, 100, data=[0x01],
                                  answer=at_once(rs_ack(1, 0x02))),
        "write_block": transaction(RS_WRITE_BLOCK, 4, 0x20, 3, 100, data=[9, 8, 7],
                                   answer=at_once(rs_ack(4))),
        "write_block_broadcast": transaction(RS_WRITE_BLOCK, 0xFF, 0x20, 3, 100, data=[9, 8, 7]),
        "write_answered_short": transaction(RS_WRITE_WORD, 1, 0x1E, 2, 50, data=[1, 2],
                                            answer=at_once(WORD)),
        "ping": transaction(RS_PING, 3, 0, 0, 100, answer=at_once(rs_ack(3))),
        "ping_cut_short": transaction(RS_PING, 3, 0, 0, 30, answer=at_once(rs_ack(3)[:20])),
        "sync_write": transaction(RS_WRITE_SYNC, 0, 0, len(sync), 0, data=sync),
        "raw_send": transaction(RS_TX_PACKET, 1, 0x0F, 3, 0, data=[0x2A, 2, 0]),
        "read_sealed_by_the_harness": transaction(RS_READ_WORD, 1, 0x2A, 2, 100, line_bits=1,
                                                  answer=at_once(with_byte(WORD, 9, 0))),
    }


def b3m_rx_packet():
    return {
        "word_reply": receive(0, 32, 100, at_once(B3M_WORD)),
        "word_reply_byte_by_byte": receive(0, 32, 100, byte_by_byte(B3M_WORD)),
        "size_then_rest": receive(0, 32, 100, chunks((1, B3M_WORD[:1]), (3, B3M_WORD[1:]))),
        "whole_but_late": receive(0, 32, 20, chunks((19.5, B3M_WORD[:1]), (0.75, B3M_WORD[1:]))),
        "last_byte_at_deadline": receive(0, 32, 10, chunks((1, B3M_WORD[:6]), (9, B3M_WORD[6:]))),
        "seven_into_7": receive(0, 7, 50, at_once(B3M_WORD)),
        "seven_into_6": receive(0, 6, 50, at_once(B3M_WORD)),
        "size_255": receive(0, 256, 50, at_once([0xFF] + B3M_WORD)),
        "size_4": receive(0, 32, 50, at_once([4, 0x83, 0, 0])),
        "servo_status": receive(0, 32, 50, at_once(b3m_reply(0x03, 0, [1], status=0x04))),
        "checksum_wrong": receive(0, 32, 50, at_once(with_byte(B3M_WORD, 6, 0))),
        "cut_short": receive(0, 32, 50, at_once(B3M_WORD[:5])),
        "silent_line": receive(0, 32, 40, b""),
        "no_count_no_status": receive(0x40 | 0x80, 32, 100, at_once(B3M_WORD)),
        "largest_reply": receive(0, 256, 200, at_once(b3m_reply(0x03, 1, [7] * 247))),
        "sealed_by_the_harness": receive(0, 32, 50, at_once(with_byte(B3M_WORD, 6, 0)),
                                         line_bits=1),
    }


# Operation numbers of transaction_fuzz.h, as b3m_fuzz_table.h takes them.
B3M_READ_BLOCK, B3M_READ_WORD, B3M_READ_BYTE, B3M_WRITE_BLOCK, B3M_WRITE_WORD, B3M_WRITE_BYTE, \
    B3M_PING, B3M_WRITE_SYNC, B3M_TX_PACKET, B3M_CALC_TIMEOUT = range(10)


def b3m_transaction():
    sync = [0xFF, 0x2A, 0x01, 0x10, 0x02, 0x20, 2]
    return {
        "read_word": transaction(B3M_READ_WORD, 0, 0x2C, 2, 100, answer=at_once(B3M_WORD)),
        "read_nothing": transaction(B3M_READ_BLOCK, 3, 0x2C, 0, 100,
                                    answer=at_once(b3m_reply(0x03, 3))),
        "read_block": transaction(B3M_READ_BLOCK, 3, 0x00, 4, 100,
                                  answer=at_once(b3m_reply(0x03, 3, [3, 1, 0, 0]))),
        "read_after_noise": transaction(B3M_READ_WORD, 0, 0x2C, 2, 100, noise=[NOISE, [7, 0x83]],
                                        answer=at_once(B3M_WORD)),
        "read_answered_as_write": transaction(B3M_READ_WORD, 0, 0x2C, 2, 100,
                                              answer=at_once(b3m_reply(0x04, 0, [0x10, 0x27]))),
        "read_late": transaction(B3M_READ_WORD, 0, 0x2C, 2, 20,
                                 answer=chunks((19.5, B3M_WORD[:1]), (0.75, B3M_WORD[1:]))),
        "write_byte": transaction(B3M_WRITE_BYTE, 0, 0x28, 1, 100, data=[0x02],
                                  answer=at_once(b3m_reply(0x04, 0))),
        "write_word": transaction(B3M_WRITE_WORD, 4, 0x30, 2, 100, data=[0x10, 0x27],
                                  answer=at_once(b3m_reply(0x04, 4, status=0x04))),
        "write_block_at_the_end": transaction(B3M_WRITE_BLOCK, 1, 240, 7, 100, data=[1] * 7,
                                              answer=at_once(b3m_reply(0x04, 1))),
        "write_broadcast": transaction(B3M_WRITE_BLOCK, 0xFF, 0x28, 1, 100, data=[0x02]),
        "write_answered_long": transaction(B3M_WRITE_BYTE, 0, 0x28, 1, 50, data=[0x02],
                                           answer=at_once(B3M_WORD)),
        "ping": transaction(B3M_PING, 3, 0, 1, 100, answer=at_once(b3m_reply(0x03, 3, [3]))),
        "ping_silent": transaction(B3M_PING, 3, 0, 1, 30),
        "sync_write": transaction(B3M_WRITE_SYNC, 0, 0, len(sync), 0, data=sync),
        "raw_send": transaction(B3M_TX_PACKET, 0, 0x03, 2, 0, data=[0x2C, 2], before=0x1234),
        "calc_timeout": transaction(B3M_CALC_TIMEOUT, 0, 0, 300, 12),
        "calc_timeout_after_rate_0": transaction(B3M_CALC_TIMEOUT, 0, 0, 0, 12),
        "read_sealed_by_the_harness": transaction(B3M_READ_WORD, 0, 0x2C, 2, 100, line_bits=1,
                                                  answer=at_once(with_byte(B3M_WORD, 6, 0))),
    }


def wire_chunk(from_bus, data, gap_us=10):
    """One chunk of the wire decoder's input: a control byte, a gap, the bytes."""
    out = b""
    data = bytes(data)
    while data:
        part, data = data[:0x7F], data[0x7F:]
        out += bytes([(0x80 if from_bus else 0) | len(part), gap_us]) + part
    return out


def wire_rate(baud, gap_us=5):
    return bytes([0, gap_us]) + struct.pack("<I", baud)


RS_READ = rs_oracle.read_request(1, 0x2A, 2)
RS_RETURN = rs_oracle.return_packet(1, 0, 0x2A, [0x34, 0x12])
B3M_READ = b3m_oracle.read_request(0, 0x2C, 2)
B3M_REPLY = b3m_oracle.reply_packet(b3m_oracle.READ, 0, [0x10, 0x27])


def wire_decoder():
    rs, b3m = b"\x00", b"\x01"
    return {
        "rs_word_read": rs + wire_chunk(False, RS_READ) + wire_chunk(True, RS_RETURN, 167),
        "rs_split_reads": rs + wire_chunk(False, RS_READ[:3]) + wire_chunk(False, RS_READ[3:])
        + wire_chunk(True, RS_RETURN[:1]) + wire_chunk(True, RS_RETURN[1:]),
        "rs_noise_echo_cut": rs + wire_chunk(False, RS_READ)
        + wire_chunk(True, b"\xff\xff\xff" + RS_READ + RS_RETURN[:6]) + wire_chunk(False, RS_READ),
        "rs_bad_checksum_then_rate": rs + wire_chunk(False, RS_READ)
        + wire_chunk(True, RS_RETURN[:-1] + b"\xf1") + wire_rate(1000000) + wire_chunk(False, RS_READ),
        "b3m_word_read": b3m + wire_chunk(False, B3M_READ) + wire_chunk(True, B3M_REPLY, 200),
        "b3m_size_zero_and_255": b3m + wire_chunk(False, B3M_READ)
        + wire_chunk(True, b"\x00\xff" + B3M_REPLY),
        "b3m_longest_reply": b3m + wire_chunk(False, B3M_READ)
        + wire_chunk(True, b3m_oracle.reply_packet(b3m_oracle.READ, 5, range(249))),
    }


TARGETS = {
    "rs_rx_packet_fuzz": rs_rx_packet,
    "rs_transaction_fuzz": rs_transaction,
    "b3m_rx_packet_fuzz": b3m_rx_packet,
    "b3m_transaction_fuzz": b3m_transaction,
    "wire_decoder_fuzz": wire_decoder,
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    for target, seeds in TARGETS.items():
        folder = os.path.join(root, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds().items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
