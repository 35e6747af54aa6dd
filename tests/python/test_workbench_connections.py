"""Clients that are slow, silent, too many or gone: the workbench gives
each request a deadline, holds a bounded number of connections, never
spins when descriptors run out, and says at most one short line of a
client that went away. Times are asserted as orders (after the budget, and
well before twice it), never as exact values."""

import os
import select
import socket
import struct
import subprocess
import sys
import threading
import time
from pathlib import Path

import pytest

from servo_workbench import connection_io
from workbench_client import Process, Running


@pytest.fixture
def bench():
    running = Running()
    yield running
    running.stop()


def ended_after(connection, seconds, start=None):
    """Reads until the workbench closes ``connection``: what it sent and
    how long that took since ``start`` (by default, now)."""
    connection.settimeout(seconds)
    start = time.monotonic() if start is None else start
    got = b""
    try:
        while True:
            piece = connection.recv(4096)
            if not piece:
                break
            got += piece
    except (socket.timeout, ConnectionResetError):
        pass
    return got, time.monotonic() - start


def half_request(bench, head=b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"):
    connection = socket.create_connection(("127.0.0.1", bench.port), timeout=5)
    connection.sendall(head)
    return connection


def test_a_request_must_come_whole_within_its_deadline(bench, monkeypatch):
    monkeypatch.setattr(connection_io, "IDLE_SECONDS", 2.0)
    budget = connection_io.REQUEST_SECONDS
    results = {}

    def watch(name, head, trickle=False):
        # Timed from before the connection, so that the time seen is never
        # shorter than the workbench's own.
        start = time.monotonic()
        connection = half_request(bench, head)
        if trickle:
            # A byte now and then: each read is quick, the request never ends.
            try:
                while not select.select([connection], [], [], 0.3)[0]:
                    connection.sendall(b"X")
            except OSError:
                pass
        results[name] = ended_after(connection, 3 * budget, start)
        connection.close()

    watchers = [threading.Thread(target=watch, args=args) for args in (
        ("half", b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"),
        ("trickle", b"GET / HTTP/1.1\r\nX-Slow: ", True),
        ("idle", b""))]
    for watcher in watchers:
        watcher.start()
    time.sleep(0.5)
    # Meanwhile others are served at once.
    start = time.monotonic()
    assert bench.get("/api/state")[0] == 200
    assert time.monotonic() - start < 1
    for watcher in watchers:
        watcher.join()
    for name in ("half", "trickle"):
        got, took = results[name]
        assert budget <= took < 2 * budget, (name, took)
        # A byte that crosses the close resets the connection, and the
        # answer with it.
        assert got.startswith(b"HTTP/1.1 408 ") or name == "trickle" and not got, (name, got)
    got, took = results["idle"]
    assert 2.0 <= took < 4.0 and got == b"", (took, got)


def test_the_token_is_checked_before_the_body_is_read(bench):
    # A body is promised and never sent: the refusal does not wait for it.
    connection = half_request(bench, b"POST /api/write HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                     b"Content-Length: 60000\r\n\r\n")
    got, took = ended_after(connection, 3 * connection_io.REQUEST_SECONDS)
    connection.close()
    assert got.startswith(b"HTTP/1.1 401 ") and b"Connection: close" in got
    assert took < 1, took


def test_connections_past_the_bound_are_refused_at_once(bench):
    bench.server.most_connections = 4
    held = [half_request(bench) for _ in range(4)]
    time.sleep(0.3)
    assert bench.server.held == 4
    start = time.monotonic()
    status, answer = bench.get("/api/state")
    assert status == 503 and "connections" in answer["error"]
    assert time.monotonic() - start < 1
    for connection in held:
        connection.close()
    deadline = time.monotonic() + 5
    while bench.server.held and time.monotonic() < deadline:
        time.sleep(0.05)
    assert bench.get("/api/state")[0] == 200


def test_quick_connections_in_a_row_are_never_dropped():
    # A full listen queue drops a connect, which the client retries only a
    # second later. The workbench runs in a process of its own, as it does
    # for a browser, so that this loop can outpace it.
    bench = Process()
    try:
        slowest = 0.0
        for _ in range(300):
            start = time.monotonic()
            socket.create_connection(("127.0.0.1", bench.port), timeout=10).close()
            slowest = max(slowest, time.monotonic() - start)
    finally:
        bench.stop()
    assert slowest < 0.9, slowest


SERVE = """
import resource, sys
from servo_workbench.server import Server
resource.setrlimit(resource.RLIMIT_NOFILE, (40, 40))
server = Server("127.0.0.1", 0)
if len(sys.argv) > 1:
    server.most_connections = int(sys.argv[1])
print(server.server_address[1], server.access.token, flush=True)
server.serve_forever()
"""


def cpu_seconds(pid):
    fields = Path("/proc/%d/stat" % pid).read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


@pytest.mark.skipif(not Path("/proc/self/stat").exists(), reason="needs /proc")
@pytest.mark.parametrize("bound", [[], ["1000"]], ids=["bounded", "out of descriptors"])
def test_under_a_low_descriptor_limit_it_neither_spins_nor_hangs(bound):
    env = dict(os.environ, PYTHONPATH=str(Path(__file__).resolve().parents[2] / "python"))
    process = subprocess.Popen([sys.executable, "-c", SERVE, *bound], stdout=subprocess.PIPE,
                               text=True, env=env)
    try:
        port, token = process.stdout.readline().split()
        bench = Running.__new__(Running)
        bench.port, bench.token = int(port), token
        idle = []
        for _ in range(38):
            connection = socket.socket()
            connection.settimeout(2)
            connection.connect(("127.0.0.1", bench.port))
            connection.sendall(b"GET / HTTP/1.1\r\n")
            idle.append(connection)
        time.sleep(0.5)
        used, start = cpu_seconds(process.pid), time.monotonic()
        status, _ = bench.get("/api/state")
        took = time.monotonic() - start
        time.sleep(max(0, 2 - took))
        assert cpu_seconds(process.pid) - used < 0.5
        assert status in (200, 503) and took < 1, (status, took)
        for connection in idle:
            connection.close()
    finally:
        process.terminate()
        process.wait(10)
        process.stdout.close()


def test_a_client_that_goes_away_is_one_short_line(buses, module, protocol):
    device = buses.start(protocol, "--instant", "--id", "1")
    bench = Process("--port", device, "--protocol", protocol, stderr=subprocess.PIPE)
    try:
        for _ in range(20):
            connection = socket.create_connection(("127.0.0.1", bench.port))
            # Closed with a reset, right after the request: the answer to the
            # read then meets a connection that is gone.
            connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            connection.sendall(b"GET /api/memory?id=1&address=0&length=256 HTTP/1.1\r\n"
                               b"Host: 127.0.0.1\r\nX-Workbench-Token: " + bench.token.encode()
                               + b"\r\n\r\n")
            connection.close()
        time.sleep(1)
        assert bench.get("/api/memory?id=1&address=0&length=1")[0] == 200
    finally:
        lines = bench.stop().splitlines()
    assert len(lines) <= 20 and all(len(line) < 120 for line in lines), lines
    assert not any("Traceback" in line for line in lines)
