"""What every tab sees of the workbench: the port, the scan's findings, the
plot's series and which tab started each, and the last thing a tab did on
the line; and what a scan makes of replies cut short, and of silence."""

import time

import pytest

from workbench_client import Process, Running

TAB_A = {"X-Workbench-Tab": "tab-a"}
TAB_B = {"X-Workbench-Tab": "tab-b"}


@pytest.fixture
def workbench(module):
    running = Running()
    yield running
    running.stop()


def test_a_second_tab_sees_the_scan_and_the_plot_another_started(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1", "--id", "2")
    workbench.post("/api/open", {"device": device, "protocol": protocol, "rate": 115200},
                   headers=TAB_A)
    status, _ = workbench.post("/api/scan", {"first": 0, "last": 3, "timeout_ms": 20},
                               headers=TAB_A)
    assert status == 200
    deadline = time.monotonic() + 10
    while workbench.get("/api/scan")[1]["running"]:
        assert time.monotonic() < deadline
        time.sleep(0.02)
    status, _ = workbench.post("/api/plot", {"rate_hz": 10, "series": [
        {"id": 2, "address": 0x30, "width": 2, "signed": True}]}, headers=TAB_A)
    assert status == 200
    # Tab B, opened now (or tab A reloaded), gets it all from the state.
    state = workbench.get("/api/state", headers=TAB_B)[1]
    assert state["you"] == "tab-b"
    assert state["port"]["device"] == device
    assert [s["id"] for s in state["scan"]["found"]] == [1, 2]
    assert state["scan"]["started_by"] == "tab-a"
    plot = state["plot"]
    assert plot["running"] and plot["started_by"] == "tab-a" and plot["number"] == 1
    assert [(s["id"], s["address"], s["label"]) for s in plot["series"]] == [
        (2, 0x30, "servo 2 @0x30 s16")]
    assert state["activity"]["tab"] == "tab-a"
    assert state["activity"]["what"] == "plots servo 2 @0x30 s16"
    assert 0 <= state["activity"]["age_s"] < 5
    # Tab B stops it: every tab sees who did.
    workbench.post("/api/plot/stop", headers=TAB_B)
    state = workbench.get("/api/state", headers=TAB_A)[1]
    assert not state["plot"]["running"] and state["plot"]["stopped_by"] == "tab-b"
    # A tab name that is not a plain label is left out, not echoed back.
    assert workbench.get("/api/state", headers={"X-Workbench-Tab": "<b>x</b>"})[1]["you"] == ""


@pytest.mark.parametrize("fault,problem,text", [
    ("cut=3", "cut_short", "cut short after 3 bytes"),
    ("checksum", "checksum", "bad checksum"),
    ("id=9", "other_id", "the reply came from ID 9"),
])
def test_a_scan_lists_a_wrong_answer_with_what_was_wrong(workbench, buses, protocol, fault,
                                                         problem, text):
    device = buses.start(protocol, "--instant", "--id", "1", "--id", "2",
                         "--fault", "2:" + fault)
    workbench.open(device, protocol)
    report = workbench.scan(1, 3, timeout_ms=30)
    assert [s["id"] for s in report["found"]] == [1]
    assert [(s["id"], s["problem"], s["problem_text"]) for s in report["wrong"]] == [
        (2, problem, text)]
    # The call log says the same of the ping.
    calls = {e["call"]: e["result"] for e in workbench.get("/api/log?since=0")[1]["entries"]}
    assert calls["ping id=2 at 115200"] == "answered wrongly: " + text
    assert calls["ping id=3 at 115200"] == "no answer"


def test_a_scan_that_finds_nothing_says_what_to_check(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1", "--id", "2", "--fault", "2:cut=2")
    workbench.open(device, protocol)
    report = workbench.scan(2, 2, timeout_ms=30)
    assert report["hint"] == ("replies came garbled or cut short at 115200 baud: the servos may "
                              "run at another rate; scan again with the rates common, or all")
    report = workbench.scan(5, 6, rates=[115200, 57600], timeout_ms=20)
    assert report["hint"] == ("no servo answered at these rates: check the protocol (RS or B3M), "
                              "the rate (scan with the rates common, or all), the power and the "
                              "wiring, and the ID range")
    # A scan that found a servo needs no hint.
    assert workbench.scan(1, 2, timeout_ms=20)["hint"] == ""


def test_each_protocol_opens_at_its_own_default_rate(module, buses, protocol):
    expected = {"rs": 115200, "b3m": 1500000}[protocol]
    device = buses.start(protocol, "--instant", "--id", "1")
    # From the command line without --rate...
    process = Process("--port", device, "--protocol", protocol)
    try:
        state = process.get("/api/state")[1]
        assert state["port"]["rate"] == expected
        assert state["rates"][protocol]["default"] == expected
    finally:
        process.stop()
    # ...and through the API without a rate.
    running = Running()
    try:
        status, answer = running.post("/api/open", {"device": device, "protocol": protocol})
        assert status == 200 and answer["port"]["rate"] == expected
    finally:
        running.stop()
