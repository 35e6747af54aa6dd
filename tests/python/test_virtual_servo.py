"""The moving virtual servo through each protocol's Port, addressed by the
field names of its shipped profile as a user's script would: a control loop
that sees the position follow a goal step, and an ID that takes effect once
written."""

import json

from conftest import PYTHON_DIR

PROFILES = PYTHON_DIR.parent / "sim" / "profiles"


def fields(protocol):
    profile = json.loads((PROFILES / ("virtual_%s.json" % protocol)).read_text(encoding="utf-8"))
    assert profile["protocol"] == protocol
    return {field["name"]: int(field["address"], 0) for field in profile["fields"]}


def test_position_follows_a_goal_step_at_the_speed_limit(open_bus, protocol):
    # Every packet moves the servo's clock on by 50 ms.
    port = open_bus("--id", "1", "--model", "moving", "--tick-ms", "50")
    at = fields(protocol)
    speed_limit = port.read_word(1, at["speed_limit"])
    port.write_word(1, at["goal"], 450, signed=True)
    port.write_byte(1, at["torque"], 1)
    positions = [port.read_word(1, at["position"], signed=True) for _ in range(20)]
    # Never faster than the limit allows in a tick, never past the goal, and
    # there within the time the limit needs: 45 degrees at 60 a second.
    steps = [b - a for a, b in zip(positions, positions[1:])]
    assert all(0 <= step <= speed_limit * 0.05 for step in steps), positions
    assert positions[-1] == 450, positions
    assert positions.index(450) <= 450 / (speed_limit * 0.05) + 1, positions
    assert port.read_byte(1, at["status"]) == 0, "at rest and not overheated"
    assert port.read_word(1, at["temperature"], signed=True) > 250, "warmed by the move"


def test_a_written_id_takes_effect_at_once(open_bus, protocol):
    port = open_bus("--id", "1", "--model", "moving")
    at = fields(protocol)
    port.write_byte(1, at["id"], 9)
    assert port.ping(9)
    assert not port.ping(1, timeout_ms=30)
    assert port.read_byte(9, at["id"]) == 9
