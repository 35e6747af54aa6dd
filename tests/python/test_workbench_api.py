"""The workbench's JSON API against virtual buses of each protocol: open,
scan, memory, writes, the plot, the call log, and every refusal."""

import json
import os
import socket
import time
from pathlib import Path

import pytest

from conftest import library_of
from workbench_client import Process, Running


@pytest.fixture
def bench():
    """A workbench with no port open, for what needs no library."""
    running = Running()
    yield running
    running.stop()


@pytest.fixture
def workbench(module, bench):
    """The same, once per protocol, with its library at hand."""
    return bench


def test_open_reports_the_port_and_a_failed_open_says_why(workbench, buses, protocol):
    device = buses.start(protocol, "--id", "1")
    answer = workbench.open(device, protocol)
    assert answer["port"]["open"] and answer["port"]["device"] == device
    assert answer["port"]["protocol"] == protocol and answer["port"]["rate"] == 115200
    status, answer = workbench.post("/api/open", {"device": "/dev/no-such-port",
                                                  "protocol": protocol, "rate": 115200})
    assert status == 404, answer
    assert answer["kind"] == "no_such_device"
    assert "could not open '/dev/no-such-port'" in answer["error"]
    assert "no such device" in answer["error"]
    # The failed open closed the earlier port: the state says so, and the
    # Reopen button would try the device asked for again.
    assert workbench.get("/api/state")[1]["port"] == {"open": False, "last": {
        "device": "/dev/no-such-port", "protocol": protocol, "rate": 115200}}


def test_a_port_is_held_by_one_workbench_at_a_time(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1")
    workbench.open(device, protocol)
    other = Process()
    try:
        status, answer = other.post("/api/open", {"device": device, "protocol": protocol,
                                                  "rate": 115200})
    finally:
        other.stop()
    assert status == 409 and answer["kind"] == "busy", answer
    # The holders come in the order of their process IDs, which wrap around
    # on a machine that starts many processes: this one need not be first.
    assert "in use: another program holds it: " in answer["error"]
    assert "python3 (pid %d)" % os.getpid() in answer["error"]
    # The first one still has it.
    assert workbench.get("/api/memory?id=1&address=0&length=1")[0] == 200


def test_scan_finds_the_clean_servos_and_marks_the_wrong_answer(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1", "--id", "2", "--id", "3", "--id",
                         "4", "--fault", "2:silent", "--fault", "3:checksum")
    workbench.open(device, protocol)
    report = workbench.scan(0, 6, rates=[115200], timeout_ms=20)
    assert report["done"] == report["total"] == 7 and not report["error"]
    assert [servo["id"] for servo in report["found"]] == [1, 4]
    assert all(servo["rate"] == 115200 for servo in report["found"])
    assert [(servo["id"], servo["status_names"]) for servo in report["wrong"]] == [
        (3, ["ChecksumError"])]


def test_scan_decodes_the_servos_status_byte(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "5", "--fault", "5:status=0x05")
    workbench.open(device, protocol)
    found = workbench.scan(5, 5, timeout_ms=20)["found"]
    assert [(s["id"], s["servo_status"], s["servo_status_bits"]) for s in found] == [
        (5, "0x05", [0, 2])]


def test_scan_at_several_rates_finds_each_servo_at_its_own(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1", "--id", "2", "--rate-of",
                         "1=115200", "--rate-of", "2=57600")
    workbench.open(device, protocol)
    found = workbench.scan(1, 2, rates=[115200, 57600], timeout_ms=20)["found"]
    assert [(s["id"], s["rate"]) for s in found] == [(1, 115200), (2, 57600)]
    # The line is back at the rate it was opened at: servo 1 reads.
    assert workbench.get("/api/memory?id=1&address=0&length=1")[0] == 200


def test_a_scan_can_be_cancelled(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1")
    workbench.open(device, protocol)
    status, answer = workbench.post("/api/scan", {"first": 0, "last": 254, "timeout_ms": 20})
    assert status == 200 and answer["running"]
    status, answer = workbench.post("/api/scan/cancel")
    assert status == 200 and answer["cancelled"] and not answer["running"]
    assert answer["done"] < answer["total"]


def test_memory_reads_the_whole_map(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "7", "--memory", "7:0x40=0xCD,0xAB",
                         "--memory", "7:0xFE=0x11,0x22")
    workbench.open(device, protocol)
    status, answer = workbench.get("/api/memory?id=7&address=0&length=256")
    assert status == 200, answer
    memory = answer["bytes"]
    assert len(memory) == 256
    assert memory[0x40:0x42] == [0xCD, 0xAB] and memory[0xFE:] == [0x11, 0x22]


def test_a_write_reaches_the_servo_and_reads_back(workbench, buses, protocol):
    bus = buses.start(protocol, "--instant", "--id", "2", "--trace-json")
    workbench.open(bus, protocol)
    status, answer = workbench.post("/api/write", {"id": 2, "address": 0x30, "value": -2,
                                                   "width": 2, "signed": True})
    assert status == 200, answer
    assert answer["bytes"] == [0xFE, 0xFF]
    status, answer = workbench.get("/api/memory?id=2&address=0x30&length=2")
    assert status == 200 and answer["bytes"] == [0xFE, 0xFF]
    workbench.post("/api/close")
    # The bus's own trace: the host's write packet came whole, and the servo's
    # reply to the read afterwards carried the bytes from its memory.
    process = buses.processes[-1]
    process.terminate()
    lines = [json.loads(line) for line in process.stdout.read().splitlines() if line.strip()]
    packets = [line for line in lines if line.get("type") == "packet"]
    writes = [p for p in packets if p["direction"] == "host" and "FE FF" in p["bytes"]]
    assert writes and writes[0]["checksum_ok"], packets
    replies = [p for p in packets[packets.index(writes[0]) + 2:] if p["direction"] == "bus"]
    assert replies and "FE FF" in replies[0]["bytes"], packets


def test_plot_samples_at_the_asked_rate(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1", "--memory", "1:0x20=0x10,0x80")
    workbench.open(device, protocol)
    status, answer = workbench.post("/api/plot", {"rate_hz": 20, "series": [
        {"id": 1, "address": 0x20, "width": 2, "signed": True},
        {"id": 1, "address": 0x20, "width": 1, "signed": False}]})
    assert status == 200, answer
    time.sleep(1.0)
    status, answer = workbench.get("/api/plot?since=0")
    workbench.post("/api/plot/stop")
    samples = answer["samples"]
    assert 10 <= len(samples) <= 30, len(samples)
    assert all(s["values"] == [-32752, 0x10] for s in samples)
    gaps = sorted(b["t"] - a["t"] for a, b in zip(samples, samples[1:]))
    median = gaps[len(gaps) // 2]
    assert 0.025 < median < 0.1, gaps
    # Only what came after a sample number is sent again.
    later = workbench.get("/api/plot?since=%d" % samples[-1]["seq"])[1]["samples"]
    assert all(s["seq"] > samples[-1]["seq"] for s in later)


def test_the_call_log_names_each_call_and_its_status(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1", "--fault", "1:checksum")
    workbench.open(device, protocol)
    status, answer = workbench.get("/api/memory?id=1&address=0&length=4")
    assert status == 502 and answer["status_names"] == ["ChecksumError"]
    entries = workbench.get("/api/log?since=0")[1]["entries"]
    assert entries[0]["call"].startswith("open %s %s" % (protocol, device)) and entries[0]["ok"]
    assert entries[-1]["call"] == "read id=1 address=0x00 length=4"
    assert not entries[-1]["ok"] and entries[-1]["status_names"] == ["ChecksumError"]


def test_the_plots_samples_do_not_push_the_users_calls_out_of_the_log():
    from servo_workbench.call_log import CallLog
    log = CallLog()
    log.add("write id=1 address=0x30 bytes=01", True, "written")
    for _ in range(5000):
        log.add("read id=1 address=0x30 length=2", True, "01 00", source="plot")
    entries = log.since(0)
    assert entries[0]["call"] == "write id=1 address=0x30 bytes=01"
    assert len(entries) == 301 and [e["seq"] for e in entries] == sorted(e["seq"] for e in entries)


def test_a_silent_servo_is_a_timeout_not_a_crash(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1", "--fault", "1:silent")
    workbench.open(device, protocol)
    status, answer = workbench.get("/api/memory?id=1&address=0&length=4")
    assert status == 504 and "Timeout" in answer["status_names"]


def test_a_vanished_port_shows_and_can_be_reopened(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1")
    workbench.open(device, protocol)
    process = buses.processes[-1]
    process.terminate()
    process.wait(5)
    status, answer = workbench.get("/api/memory?id=1&address=0&length=1")
    assert 400 <= status < 600 and status != 500, answer
    assert workbench.get("/api/state")[1]["port"]["lost"]
    again = buses.start(protocol, "--instant", "--id", "1")
    workbench.open(again, protocol)
    assert workbench.get("/api/memory?id=1&address=0&length=1")[0] == 200
    assert not workbench.get("/api/state")[1]["port"]["lost"]


def test_requests_from_two_clients_are_never_interleaved(workbench, buses, protocol):
    import threading
    device = buses.start(protocol, "--instant", "--id", "1", "--id", "2",
                         "--memory", "1:0=0x11", "--memory", "2:0=0x22")
    workbench.open(device, protocol)
    results = []

    def reader(id, expected):
        for _ in range(20):
            status, answer = workbench.get("/api/memory?id=%d&address=0&length=1" % id)
            results.append(status == 200 and answer["bytes"] == [expected])

    threads = [threading.Thread(target=reader, args=args) for args in ((1, 0x11), (2, 0x22))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(results) == 40 and all(results)


# Refusals

@pytest.mark.parametrize("path,why", [
    ("/api/memory?id=255&address=0&length=1", "id must be from 0 to 254, not 255"),
    ("/api/memory?id=-1&address=0&length=1", "id must be from 0 to 254, not -1"),
    ("/api/memory?id=x&address=0&length=1", "id must be a number, not 'x'"),
    ("/api/memory?id=1&address=256&length=1", "address must be from 0 to 255, not 256"),
    ("/api/memory?id=1&address=0&length=0", "length must be from 1 to 256, not 0"),
    ("/api/memory?id=1&address=200&length=100", "address + length must be at most 256, not 300"),
    ("/api/memory?id=1&address=0", "length is missing"),
])
def test_bad_reads_are_refused_with_words(bench, path, why):
    status, answer = bench.get(path)
    assert status == 400 and answer == {"error": why}


@pytest.mark.parametrize("body,why", [
    ({"id": 1, "address": 0, "bytes": []}, "bytes must be a list of 1 to 256 bytes"),
    ({"id": 1, "address": 0, "bytes": [256]}, "bytes must hold numbers from 0 to 255, not 256"),
    ({"id": 1, "address": 0, "bytes": "12"}, "bytes must be a list of 1 to 256 bytes"),
    ({"id": 255, "address": 0, "bytes": [1]}, "id must be from 0 to 254, not 255"),
    ({"id": 1, "address": 0, "value": 70000, "width": 2}, "value must be from 0 to 65535, not 70000"),
    ({"id": 1, "address": 0, "value": -1, "width": 1}, "value must be from 0 to 255, not -1"),
    ({"id": 1, "address": 0, "value": 1, "width": 3}, "width must be from 1 to 2, not 3"),
    ({"id": True, "address": 0, "bytes": [1]}, "id must be a whole number, not True"),
])
def test_bad_writes_are_refused_with_words(bench, body, why):
    status, answer = bench.post("/api/write", body)
    assert status == 400 and answer == {"error": why}


def test_a_write_longer_than_the_protocol_carries_is_refused(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1")
    workbench.open(device, protocol)
    status, answer = workbench.post("/api/write", {"id": 1, "address": 0, "bytes": [0] * 250})
    assert status == 400 and "write" in answer["error"], answer


@pytest.mark.parametrize("body,why", [
    ({"device": "/dev/x", "protocol": "rs", "rate": 100}, "rate must be from 1200 to 4000000, not 100"),
    ({"device": "/dev/x", "protocol": "xyz", "rate": 115200}, "protocol must be one of rs, b3m, not 'xyz'"),
    ({"device": "", "protocol": "rs", "rate": 115200}, "device must be a non-empty text of at most 4096 characters"),
    ({"protocol": "rs", "rate": 115200}, "device is missing"),
])
def test_bad_opens_are_refused_with_words(bench, body, why):
    status, answer = bench.post("/api/open", body)
    assert status == 400 and answer == {"error": why}


@pytest.mark.parametrize("body,why", [
    ({"rate_hz": 0, "series": [{"id": 1, "address": 0, "width": 1}]}, "rate_hz must be from 0.1 to 100, not 0"),
    ({"rate_hz": 1000, "series": [{"id": 1, "address": 0, "width": 1}]}, "rate_hz must be from 0.1 to 100, not 1000"),
    ({"rate_hz": 10, "series": []}, "series must be a list of 1 to 8 series"),
    ({"rate_hz": 10, "series": [{"id": 1, "address": 255, "width": 2}]}, "a 2-byte value cannot start at 0xFF"),
])
def test_bad_plots_are_refused_with_words(bench, body, why):
    status, answer = bench.post("/api/plot", body)
    assert status == 400 and answer == {"error": why}


def test_a_scan_with_bad_ranges_or_rates_is_refused(bench):
    assert bench.post("/api/scan", {"first": 5, "last": 2})[1] == {
        "error": "last (2) must not be below first (5)"}
    assert bench.post("/api/scan", {"first": 0, "last": 2, "rates": [115200, 7]})[1] == {
        "error": "rates must be from 1200 to 4000000, not 7"}
    # Sound input, but no port: a conflict, not a crash.
    status, answer = bench.post("/api/scan", {"first": 0, "last": 2})
    assert status == 409 and answer["error"] == "no port is open: open one first"


def test_writes_and_opens_are_posts_with_the_token(bench):
    for path in ("/api/write", "/api/open", "/api/scan/cancel", "/api/plot/stop", "/api/close"):
        status, answer = bench.get(path + "?id=1&address=0&value=1&width=1")
        assert status == 405 and "use POST" in answer["error"], (path, answer)
        status, answer = bench.post(path, {}, token=False)
        assert status == 401 and "X-Workbench-Token" in answer["error"]
        status, answer = bench.post(path, {}, token="not-the-token")
        assert status == 401
    # Nor does the token in the query or in the cookie do for a POST.
    status, _ = bench.post("/api/close?token=%s" % bench.token, token=False)
    assert status == 401
    status, _ = bench.post("/api/close", token=False,
                               headers={"Cookie": "servo_bench_token=" + bench.token})
    assert status == 401


def test_other_origins_are_refused(bench):
    for headers in ({"Origin": "http://evil.example"}, {"Origin": "null"},
                    {"Origin": "http://127.0.0.1:1"}, {"Sec-Fetch-Site": "cross-site"}):
        status, answer = bench.post("/api/close", headers=headers)
        assert status == 403 and "refused" in answer["error"], headers
        assert bench.get("/api/state", headers=headers)[0] == 403
    # A page on a rebound DNS name reaches loopback with its own Host.
    assert bench.get("/api/state", headers={"Host": "evil.example:%d" % bench.port})[0] == 403
    status, _ = bench.post("/api/close", headers={"Origin": "http://" + bench.host})
    assert status == 200


def test_beyond_loopback_every_request_needs_the_token():
    running = Running(listen="0.0.0.0")
    try:
        for path in ("/", "/api/state", "/static/app.js", "/api/log"):
            status, answer = running.get(path, token=False)
            assert status == 401 and "token" in answer["error"], path
            assert running.get(path, token="wrong")[0] == 401
        assert running.get("/api/state")[0] == 200
        status, page = running.get("/?token=" + running.token, token=False)
        assert status == 200 and b"<title>" in page
        # The page's own files then come with the cookie that answer set; the
        # API still needs the header, which no other origin's page can set.
        cookie = {"Cookie": "servo_workbench_token=" + running.token}
        assert running.get("/static/app.js", token=False, headers=cookie)[0] == 200
        assert running.get("/api/state", token=False, headers=cookie)[0] == 401
        assert running.server.url == "http://%s:%d/?token=%s" % (
            socket.gethostname(), running.port, running.token)
    finally:
        running.stop()


@pytest.mark.parametrize("path", [
    "/static/../server.py", "/static/%2e%2e/server.py", "/static/..%2fserver.py",
    "/static//etc/passwd", "/static/%2fetc%2fpasswd", "/static/..\\server.py",
    "/../servo_workbench/server.py", "/static/vendor/../../server.py", "/server.py",
    "/static/nothing.js", "/static/",
])
def test_no_path_leads_out_of_the_static_folder(bench, path):
    status, answer = bench.get(path)
    assert status == 404 and answer == {"error": "not found"}


def test_unknown_calls_and_bodies_are_refused_with_words(bench):
    assert bench.get("/api/nothing")[0] == 404
    status, answer = bench.request("POST", "/api/write", raw_body=b"{not json")
    assert status == 400 and answer == {"error": "the body is not JSON"}
    status, answer = bench.request("POST", "/api/write", raw_body=b"[1]")
    assert status == 400 and answer == {"error": "the body must be a JSON object"}
    assert bench.request("PUT", "/api/write", body={})[0] == 405
    status, answer = bench.request("OPTIONS", "/api/write")
    assert status == 405 and "Access-Control" not in json.dumps(answer)
    status, answer = bench.request("BREW", "/api/write")
    assert status == 501 and answer == {"error": "Unsupported method ('BREW')"}
    status, answer = bench.get("/api/memory?id=1&address=0&length=1")
    assert status == 409 and answer["error"] == "no port is open: open one first"


def test_the_page_and_its_files_are_served(bench):
    status, page = bench.get("/")
    assert status == 200 and b"<title>Servo workbench</title>" in page
    for path in ("/static/app.js", "/static/workbench.css", "/static/vendor/uplot/uPlot.iife.min.js",
                 "/static/vendor/uplot/uPlot.min.css"):
        status, content = bench.get(path)
        assert status == 200 and len(content) > 100, path
    # The chart library's licence travels with it.
    licence = Path(__file__).resolve().parents[2] / "python" / "servo_workbench/static/vendor/uplot/LICENSE"
    assert "MIT" in licence.read_text()


@pytest.mark.parametrize("protocol,address,width,error", [
    ("rs", 255, 2, "a 2-byte write may start at 0x00 to 0xFE (its last byte at 0xFF at most), "
                   "not at 0xFF"),
    ("rs", 254, 2, None),
    ("rs", 255, 1, None),
    ("b3m", 246, 2, "a 2-byte write may start at 0x00 to 0xF5 (its last byte at 0xF6 at most), "
                    "not at 0xF6"),
    ("b3m", 247, 1, "a 1-byte write may start at 0x00 to 0xF6 (its last byte at 0xF6 at most), "
                    "not at 0xF7"),
    ("b3m", 246, 1, None),
])
def test_a_write_past_the_last_address_is_refused_before_it_is_sent(bench, buses, protocol,
                                                                     address, width, error):
    from conftest import MODULES
    library_of(MODULES[protocol])
    bench.open(buses.start(protocol, "--instant", "--id", "1"), protocol)
    assert bench.get("/api/state")[1]["port"]["last_writable_address"] == (
        255 if protocol == "rs" else 246)
    for write in ({"value": 0xBBAA >> (16 - 8 * width), "width": width},
                  {"bytes": [0xAA, 0xBB][:width]}):
        status, answer = bench.post("/api/write", dict(id=1, address=address, **write))
        if error is None:
            assert status == 200, answer
            continue
        assert (status, answer) == (400, {"error": error})
        assert bench.get("/api/memory?id=1&address=%d&length=1" % address)[1]["bytes"] == [0]
        calls = [entry["call"] for entry in bench.get("/api/log?since=0")[1]["entries"]]
        assert not any(call.startswith("write") for call in calls), calls


def test_a_plot_whose_port_has_gone_stops_and_says_why(workbench, buses, protocol):
    device = buses.start(protocol, "--instant", "--id", "1")
    workbench.open(device, protocol)
    status, _ = workbench.post("/api/plot", {"rate_hz": 20, "series": [
        {"id": 1, "address": 0x20, "width": 2}]})
    assert status == 200
    time.sleep(0.3)
    process = buses.processes[-1]
    process.terminate()
    process.wait(5)
    deadline = time.monotonic() + 5
    while workbench.get("/api/plot?since=0")[1]["running"]:
        assert time.monotonic() < deadline, "the plot kept sampling a port that has gone"
        time.sleep(0.05)
    report = workbench.get("/api/plot?since=0")[1]
    assert report["error"].startswith("the plot stopped: %s has gone" % device), report
    assert not workbench.get("/api/state")[1]["plot_running"]
    # It stopped sampling: no more failed reads pile up.
    failures = report["failures"]
    time.sleep(0.3)
    assert workbench.get("/api/plot?since=0")[1]["failures"] == failures
