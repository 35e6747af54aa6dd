"""One ping of a scan, told apart as the bus tools tell it: a clean answer,
silence, or a wrong answer and what was wrong with it.

The package's ``ping`` says only whether a servo answered, and a reply cut
short ends with the same status word as silence. So the scan sends the
protocol's ping packet itself and reads the reply with ``receive``, which
keeps the bytes that came: a reply cut short is an answer, if a wrong one,
and often the sign of a servo at a rate close to the one asked.
"""

from __future__ import annotations

from typing import Any, Dict, NamedTuple

from _servo_bus.status import ServoError, StatusFlag

# What a ping is on each protocol: nothing is read or written that changes
# a servo. RS: a write of nothing that asks for the acknowledgement (flag
# 0x09), answered with 18 data bytes; B3M: a one-byte read from address 0
# (command 0x03), answered with the frame and the byte.
PING = {"rs": {"code": 0x09, "payload": bytes([0, 0, 1]), "reply_size": 26, "id_offset": 2},
        "b3m": {"code": 0x03, "payload": bytes([0, 1]), "reply_size": 6, "id_offset": 3,
                "reply_code": 0x83, "code_offset": 1}}
# Room for any reply either protocol can announce, so that an overlong one is
# read whole and named for what it is.
REPLY_ROOM = 256
# A port error, a closed port: the port's failure, not the servo's answer.
_THE_PORTS = StatusFlag.PortError | StatusFlag.NullHandle | StatusFlag.BroadcastRead


class PingAnswer(NamedTuple):
    answered: bool
    status: int
    problem: str = ""  # for a wrong answer: "cut_short", "checksum", "other_id"...
    received: int = 0
    reply_id: int = -1

    @property
    def silent(self) -> bool:
        return not self.answered and not self.problem

    def problem_text(self) -> str:
        """In words, as the bus tool says it."""
        count = "%d byte%s" % (self.received, "" if self.received == 1 else "s")
        return {"cut_short": "cut short after " + count, "checksum": "bad checksum",
                "garbled": "garbled, no reply's header",
                "other_id": "the reply came from ID %d" % self.reply_id,
                "wrong_length": "a reply of %s, not a ping's" % count,
                "wrong_command": "the reply of another command"}.get(self.problem, "")

    def as_json(self) -> Dict[str, Any]:
        return {"problem": self.problem, "problem_text": self.problem_text(),
                "received": self.received}


def ping(port: Any, protocol: str, id: int, timeout_ms: int) -> PingAnswer:
    """Pings servo ``id`` on ``port``; a failure of the port itself raises."""
    shape = PING[protocol]
    port.send(id, shape["code"], shape["payload"])
    try:
        reply = port.receive(REPLY_ROOM, timeout_ms=timeout_ms)
    except ServoError as error:
        status = error.status
        if status & _THE_PORTS:
            raise
        received = len(error.received or b"")
        if status & StatusFlag.ChecksumError:
            return PingAnswer(False, status, "checksum", received)
        if status & StatusFlag.HeaderError:
            return PingAnswer(False, status, "garbled", received)
        if received == 0:
            return PingAnswer(False, status)
        return PingAnswer(False, status, "cut_short", received)
    status = int(port.last_status)
    reply_id = reply[shape["id_offset"]]
    if reply_id != id:
        return PingAnswer(False, status | StatusFlag.IdMismatch, "other_id", len(reply), reply_id)
    if len(reply) != shape["reply_size"]:
        return PingAnswer(False, status | StatusFlag.LengthError, "wrong_length", len(reply),
                          reply_id)
    if "reply_code" in shape and reply[shape["code_offset"]] != shape["reply_code"]:
        return PingAnswer(False, status | StatusFlag.HeaderError, "wrong_command", len(reply),
                          reply_id)
    return PingAnswer(True, status, received=len(reply), reply_id=reply_id)
