"""A workbench whose device goes away: the state says so in words, the plot
stops and says why, the dead port is let go, and the device that comes back
under the same name is opened again by itself, at the protocol and rate it
had; the Reopen call does the same on demand."""

import time

import pytest

from workbench_client import Running


@pytest.fixture
def workbench(module):
    running = Running()
    yield running
    running.stop()


def wait_until(condition, what, seconds=10):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        assert time.monotonic() < deadline, "waited for " + what
        time.sleep(0.05)


def port_state(workbench):
    return workbench.get("/api/state")[1]["port"]


def test_a_device_that_comes_back_is_opened_again_by_itself(workbench, buses, protocol,
                                                            tmp_path):
    link = str(tmp_path / "bus")
    buses.start(protocol, "--instant", "--id", "1", "--link", link)
    workbench.open(link, protocol, 57600)
    status, _ = workbench.post("/api/plot", {"rate_hz": 20, "series": [
        {"id": 1, "address": 0x20, "width": 2}]})
    assert status == 200
    buses.processes[-1].terminate()
    buses.processes[-1].wait(5)
    lost = wait_until(lambda: port_state(workbench).get("lost") and port_state(workbench),
                      "the loss")
    assert lost["open"] and lost["device"] == link
    assert lost["lost_text"] == (
        "%s has gone (unplugged, or its bus stopped): the workbench opens it again by itself "
        "once it is back under the same name" % link)
    plot = wait_until(lambda: (lambda p: not p["running"] and p)(workbench.get("/api/plot")[1]),
                      "the plot's stop")
    assert plot["error"].startswith("the plot stopped: %s has gone" % link), plot
    # Meanwhile a read is refused in the same words, not tried on a dead port.
    status, answer = workbench.get("/api/memory?id=1&address=0&length=1")
    assert (status, answer["error"]) == (409, lost["lost_text"])

    buses.start(protocol, "--instant", "--id", "1", "--memory", "1:0=0x5A", "--link", link)
    back = wait_until(lambda: (lambda s: not s["lost"] and s)(port_state(workbench)),
                      "the reopen")
    assert back["open"] and (back["device"], back["protocol"], back["rate"]) == (
        link, protocol, 57600)
    assert back["reopened_at"] is not None
    status, answer = workbench.get("/api/memory?id=1&address=0&length=1")
    assert (status, answer["bytes"]) == (200, [0x5A])
    # Only opened: the plot the loss stopped stays stopped until started again.
    assert not workbench.get("/api/plot")[1]["running"]
    calls = [(entry["call"], entry["result"]) for entry in
             workbench.get("/api/log?since=0")[1]["entries"]]
    assert ("lost %s" % link, lost["lost_text"]) in calls
    assert ("reopen %s %s at 57600" % (protocol, link), "back, opened again by itself") in calls


def test_an_idle_port_is_seen_to_go_and_let_go(workbench, buses, protocol, tmp_path):
    # Nothing uses the line: the watch alone notices, within its period.
    link = str(tmp_path / "bus")
    buses.start(protocol, "--instant", "--id", "1", "--link", link)
    workbench.open(link, protocol)
    buses.processes[-1].terminate()
    buses.processes[-1].wait(5)
    started = time.monotonic()
    wait_until(lambda: workbench.server.workbench.bus._port is None, "the dead port's close")
    assert time.monotonic() - started < 3
    assert port_state(workbench)["lost"]


def test_reopen_opens_the_last_port_as_it_was(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1")
    assert workbench.post("/api/reopen")[1] == {"error": "no port was open: open one first"}
    workbench.open(device, protocol, 38400)
    workbench.post("/api/close")
    status, answer = workbench.post("/api/reopen")
    assert status == 200, answer
    assert (answer["port"]["device"], answer["port"]["rate"]) == (device, 38400)
    assert workbench.get("/api/memory?id=1&address=0&length=1")[0] == 200
    # A device that is not there: refused with the package's words, and the
    # state still names what Reopen tries.
    workbench.post("/api/open", {"device": "/dev/no-such-port", "protocol": protocol})
    status, answer = workbench.post("/api/reopen")
    assert status == 409 and "no such device" in answer["error"], answer
    assert answer["port"]["last"]["device"] == "/dev/no-such-port"


def test_a_closed_port_is_not_opened_again_by_itself(workbench, buses, protocol, tmp_path):
    link = str(tmp_path / "bus")
    buses.start(protocol, "--instant", "--id", "1", "--link", link)
    workbench.open(link, protocol)
    workbench.post("/api/close")
    time.sleep(1.2)  # over two periods of the watch
    assert port_state(workbench)["open"] is False
