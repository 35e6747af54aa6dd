"""One ping of the workbench's scan, told apart as the bus tools tell it:
the servos of tests/cases/ping_answers.json, which the bus tool's tests ping
with rs-bus and b3m-bus too, each answer's class, problem and words, status
flags and the servo's own status byte."""

import json
from pathlib import Path

from _servo_bus.status import flag_names
from servo_workbench.ping_answer import ping

CASES = json.loads((Path(__file__).resolve().parents[1] / "cases" / "ping_answers.json")
                   .read_text(encoding="utf-8"))["servos"]
# A wait that an answer comes well within on a busy machine.
ANSWER_WAIT_MS = 300


def test_each_answer_is_told_apart_as_the_bus_tools_tell_it(open_bus, protocol):
    cases = [case for case in CASES if protocol in case.get("protocols", [protocol])]
    args = ["--instant"]
    for case in cases:
        if case["fault"] != "absent":
            args += ["--id", str(case["id"])]
        if case["fault"] not in (None, "absent"):
            args += ["--fault", "%d:%s" % (case["id"], case["fault"])]
    port = open_bus(*args)
    for case in cases:
        answer = ping(port, protocol, case["id"], ANSWER_WAIT_MS)
        servo_status = answer.status & 0xFF
        if answer.answered:
            kind = "servo_status" if servo_status else "clean"
        else:
            kind = "wrong" if answer.problem else "silent"
        assert (kind, answer.problem or None, list(flag_names(answer.status)), servo_status) == (
            case["answer"], case.get("problem"), case["flags"], case["servo_status"]), case
        for key in ("received", "reply_id"):
            if key in case:
                assert getattr(answer, key) == case[key], (key, case)
        assert answer.problem_text() == case.get("text", ""), case
