"""The workbench with a servo profile loaded, against the moving virtual
servo of each protocol: fields named in their units beside the memory,
writes by field checked before anything is sent, plots and the servo table
by field name, and a servo's memory saved and restored with its
differences shown first."""

import json
import time
from pathlib import Path

import pytest

from workbench_client import Running

PROFILES = Path(__file__).resolve().parents[2] / "sim" / "profiles"


def profile_of(protocol):
    return json.loads((PROFILES / ("virtual_%s.json" % protocol)).read_text())


@pytest.fixture
def workbench(module):
    running = Running()
    yield running
    running.stop()


@pytest.fixture
def moving(workbench, buses, protocol):
    """A workbench on a bus of two virtual servos, with their profile loaded."""
    device = buses.start(protocol, "--instant", "--model", "moving", "--tick-ms", "10",
                         "--id", "1", "--id", "2")
    workbench.open(device, protocol)
    status, answer = workbench.post("/api/profile", {"profile": profile_of(protocol),
                                                     "file": "virtual_%s.json" % protocol})
    assert status == 200, answer
    return workbench


def test_the_memory_comes_with_the_fields_in_their_units(moving, protocol):
    state = moving.get("/api/state")[1]["profile"]
    assert state["file"] == "virtual_%s.json" % protocol
    goal = next(f for f in state["fields"] if f["name"] == "goal")
    assert (goal["unit"], goal["writable"], goal["role"]) == ("deg", True, "goal")
    assert (goal["lowest"], goal["highest"]) == (-3276.8, 3276.7)
    fields = {f["name"]: f for f in moving.get("/api/memory?id=1&address=0&length=256")[1]["fields"]}
    assert fields["model"]["text"] == "virtual-servo (22099)"
    assert fields["torque"]["text"] == "off (0)"
    assert fields["voltage"]["text"] == "7.400 V"
    # A read of part of the memory names only the fields wholly inside it.
    part = moving.get("/api/memory?id=1&address=0x20&length=3")[1]["fields"]
    assert [f["name"] for f in part] == ["torque"]


@pytest.mark.parametrize("field,value,error", [
    ("goal", 45.05, "goal moves in steps of 0.1 deg: 45.05 is no whole number of them"),
    ("goal", 5000, "goal holds -3276.8 deg to 3276.7 deg, not 5000"),
    ("goal", "far", "goal takes a number in deg, not 'far'"),
    ("torque", "maybe", "torque takes a number in its steps or one of off, on, not 'maybe'"),
    ("position", 10, "position is read-only"),
    ("nothing", 1, None),
])
def test_a_field_write_is_checked_against_the_field_first(moving, buses, field, value, error):
    for check in (True, False):
        status, answer = moving.post("/api/field", {"id": 1, "field": field, "value": value,
                                                    "check": check})
        assert status == 400, answer
        if error is None:
            assert answer["error"].startswith("the profile %r has no field 'nothing'; its "
                                              "fields: model, layout, id" % (
                                                  moving.get("/api/state")[1]["profile"]["name"]))
        else:
            assert answer["error"] == error
    calls = [e["call"] for e in moving.get("/api/log?since=0")[1]["entries"]]
    assert not any(call.startswith("write") for call in calls), calls


def test_a_goal_by_field_moves_the_servo_and_the_plot_follows(moving, protocol):
    status, answer = moving.post("/api/field", {"id": 1, "field": "goal", "value": "30.5",
                                                "check": True})
    assert (status, answer["bytes"], answer["text"]) == (200, [0x31, 0x01], "30.5 deg"), answer
    assert moving.get("/api/memory?id=1&address=0x22&length=2")[1]["bytes"] == [0, 0]
    status, _ = moving.post("/api/plot", {"rate_hz": 50, "series": [
        {"id": 1, "field": "position"}, {"id": 1, "field": "goal"}]})
    assert status == 200
    assert moving.post("/api/field", {"id": 1, "field": "goal", "value": 30.5})[0] == 200
    assert moving.post("/api/field", {"id": 1, "field": "torque", "value": "on"})[0] == 200
    deadline = time.monotonic() + 15
    while True:
        samples = moving.get("/api/plot?since=0")[1]["samples"]
        if samples and samples[-1]["values"][0] == 30.5:
            break
        assert time.monotonic() < deadline, samples[-3:]
        time.sleep(0.1)
    moving.post("/api/plot/stop")
    report = moving.get("/api/plot")[1]
    assert [s["label"] for s in report["series"]] == ["servo 1 position (deg)",
                                                      "servo 1 goal (deg)"]
    positions = [s["values"][0] for s in report["samples"]]
    # From 0 to the goal, never past it, in steps of the speed limit.
    assert positions[0] == 0 and max(positions) == 30.5
    assert positions == sorted(positions)
    assert len(set(positions)) > 3


def test_the_servo_table_gives_each_servo_its_values_or_its_failure(moving):
    status, answer = moving.get("/api/servos?ids=1,2,7&fields=position,voltage,torque")
    assert status == 200, answer
    rows = {row["id"]: row for row in answer["servos"]}
    assert rows[1]["fields"]["voltage"]["text"] == "7.400 V" and not rows[1]["error"]
    assert rows[2]["fields"]["torque"]["text"] == "off (0)"
    assert rows[7]["fields"] == {} and "Timeout" in rows[7]["status_names"]
    assert moving.get("/api/servos?ids=1,1&fields=position")[1] == {
        "error": "ids must name 1 to 64 servos, each once"}


def test_save_then_restore_shows_the_differences_and_writes_what_it_may(moving, protocol):
    status, saved = moving.get("/api/saved?id=1")
    assert status == 200 and saved["format"] == "servo-memory" and saved["id"] == 1
    assert saved["protocol"] == protocol and saved["baud"] == 115200
    assert sorted(saved["memory"]) == ["0x%02X" % row for row in range(0, 256, 16)]
    # Change the servo after the save: a goal, and its speed limit.
    moving.post("/api/field", {"id": 1, "field": "goal", "value": -12.5})
    moving.post("/api/field", {"id": 1, "field": "speed_limit", "value": 30})
    # The file as a user edits it: another ID there must not be written.
    saved["memory"]["0x10"] = "07" + saved["memory"]["0x10"][2:]
    status, answer = moving.post("/api/restore", {"saved": saved, "file": "servo1.json"})
    assert status == 200 and not answer["applied"], answer
    listed = {d.get("field", d["address"]): d for d in answer["differences"]}
    assert (listed["goal"]["now_text"], listed["goal"]["saved_text"]) == ("-12.5 deg", "0.0 deg")
    assert listed["goal"]["written"] and listed["speed_limit"]["written"]
    assert not listed["id"]["written"] and "ID" in listed["id"]["kept_because"]
    # Listing wrote nothing.
    assert moving.get("/api/memory?id=1&address=0x22&length=2")[1]["bytes"] == [0x83, 0xFF]
    status, answer = moving.post("/api/restore", {"saved": saved, "apply": True})
    assert status == 200 and answer["applied"] and answer["did_not_stick"] == [], answer
    fields = {f["name"]: f["text"] for f in
              moving.get("/api/memory?id=1&address=0&length=256")[1]["fields"]}
    assert (fields["goal"], fields["speed_limit"], fields["id"]) == ("0.0 deg", "60.0 deg/s", "1")


@pytest.mark.parametrize("document,error", [
    ({"profile": "x", "fields": [{"name": "a", "address": 0, "width": 3, "access": "writable"}]},
     "mine.json: field \"a\": width must be 1, 2 or 4 bytes"),
    ({"profile": "x", "fields": [], "sclae": 1}, "mine.json: the profile: unknown member \"sclae\""),
    ([], "mine.json: a profile is a JSON object with \"profile\" and \"fields\""),
])
def test_a_profile_that_breaks_the_format_is_refused_with_why(workbench, document, error):
    status, answer = workbench.post("/api/profile", {"profile": document, "file": "mine.json"})
    assert (status, answer) == (400, {"error": error})
    assert workbench.get("/api/state")[1]["profile"] is None


def test_a_profile_or_a_file_of_the_other_protocol_is_refused(workbench, buses):
    workbench.open(buses.start("rs", "--instant", "--id", "1"), "rs")
    status, answer = workbench.post("/api/profile", {"profile": profile_of("b3m")})
    assert (status, answer["error"]) == (400, "the profile 'the virtual servo, B3M (servo-sim "
                                              "--model moving)' is for B3M servos, and the port "
                                              "speaks RS")
    saved = workbench.get("/api/saved?id=1")[1]
    saved["protocol"] = "b3m"
    assert workbench.post("/api/restore", {"saved": saved})[1] == {
        "error": "the file holds a B3M servo's memory, and the port speaks RS"}
    assert workbench.post("/api/restore", {"saved": {"format": "x"}, "file": "f.json"})[1] == {
        "error": "f.json: not a saved servo memory (its \"format\" is not \"servo-memory\")"}
