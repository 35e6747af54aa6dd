"""What a request must be for the workbench to act on it: from the page's
own origin with the token's header, framed by a plain Content-Length, with
shallow JSON and numbers written one plain way. Each refusal is checked
where it would otherwise reach the bus: with a servo on the line, so that a
request that slipped through would answer 200."""

import socket

import pytest

from conftest import library_of
from workbench_client import Running

import kovent

READ = "/api/memory?id=1&address=0&length=1"


@pytest.fixture(scope="module")
def line(servo_sim):
    """A workbench with an RS bus open whose servos 1 and 10 answer."""
    import subprocess
    library_of(kovent)
    sim = subprocess.Popen([servo_sim, "--protocol", "rs", "--until-eof", "--instant", "--id",
                            "1", "--id", "10"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           text=True)
    bench = Running()
    bench.open(sim.stdout.readline().strip(), "rs")
    yield bench
    bench.stop()
    sim.terminate()
    sim.wait(5)
    sim.stdin.close()
    sim.stdout.close()


@pytest.mark.parametrize("site,token,status", [
    # A page on another port of this machine: same site, another origin.
    ("same-site", True, 403),
    ("Same-Site", True, 403),
    ("cross-site", True, 403),
    ("Cross-Site", True, 403),
    ("CROSS-SITE", True, 403),
    ("something-new", True, 403),
    ("same-origin", True, 200),
    ("Same-Origin", True, 200),
    ("none", True, 200),
    (None, True, 200),
    # Without the header's token, whatever the browser says.
    ("same-origin", False, 401),
    ("none", False, 401),
    (None, False, 401),
])
def test_only_the_pages_own_origin_with_the_token_reaches_the_bus(line, site, token, status):
    headers = {"Sec-Fetch-Site": site} if site else {}
    for method, path, body in (("GET", READ, None), ("GET", "/api/log", None),
                               ("GET", "/api/state", None),
                               ("POST", "/api/write", {"id": 1, "address": 0x50, "bytes": [1]})):
        got, answer = line.request(method, path, body=body, token=token, headers=headers)
        assert got == status, (method, path, answer)


def test_neither_the_cookie_nor_the_query_stands_for_the_header(line):
    # A same-site page's requests carry the SameSite=Strict cookie.
    cookie = {"Cookie": "servo_workbench_token=" + line.token}
    assert line.get(READ, token=False, headers=cookie)[0] == 401
    assert line.get(READ + "&token=" + line.token, token=False)[0] == 401
    # The page itself needs no token on loopback, and a page of this machine
    # may still link to it.
    assert line.get("/", token=False, headers={"Sec-Fetch-Site": "same-site"})[0] == 200
    assert line.get("/", token=False, headers={"Sec-Fetch-Site": "Cross-Site"})[0] == 403


@pytest.mark.parametrize("value,error", [
    ("1_0", "id must be a number, not '1_0'"),
    (" 1 ", "id must be a number, not ' 1 '"),
    ("1 ", "id must be a number, not '1 '"),
    ("+1", "id must be a number, not '+1'"),
    ("\u0661", "id must be a number, not '\u0661'"),  # an Arabic-Indic one
    ("\uff11", "id must be a number, not '\uff11'"),  # a full-width one
    ("0o12", "id must be a number, not '0o12'"),
    ("0b1010", "id must be a number, not '0b1010'"),
    ("0x", "id must be a number, not '0x'"),
    ("1.0", "id must be a number, not '1.0'"),
    ("", "id must be a number, not ''"),
    (True, "id must be a whole number, not True"),
    (1.0, "id must be a whole number, not 1.0"),
    (None, "id must be a whole number, not None"),
    ([1], "id must be a whole number, not [1]"),
])
def test_only_plain_numbers_are_taken(line, value, error):
    write = {"id": value, "address": 0x60, "value": 0x5A, "width": 1}
    assert line.post("/api/write", write) == (400, {"error": error})
    # Nothing reached servo 10, which "1_0" would have named.
    assert line.get("/api/memory?id=10&address=0x60&length=1")[1]["bytes"] == [0]


@pytest.mark.parametrize("value,id", [(10, 10), ("10", 10), ("0x0a", 10), ("0X0A", 10),
                                      ("01", 1)])
def test_the_documented_forms_are_taken(line, value, id):
    status, answer = line.get("/api/memory?id=%s&address=0&length=1" % value)
    assert status == 200 and answer["id"] == id, answer
    status, answer = line.post("/api/write", {"id": value, "address": 0x61, "bytes": [0]})
    assert status == 200 and answer["id"] == id, answer


def test_a_query_number_in_other_digits_is_refused(line):
    # %D9%A1 is the Arabic-Indic digit one, %EF%BC%91 the full-width one.
    for text in ("%D9%A1", "%EF%BC%91", "1%20", "%201", "1_0"):
        status, answer = line.get("/api/memory?id=%s&address=0&length=1" % text)
        assert status == 400 and answer["error"].startswith("id must be a number"), text
    status, answer = line.post("/api/plot", {"rate_hz": "1_0", "series": [
        {"id": 1, "address": 0, "width": 1}]})
    assert (status, answer) == (400, {"error": "rate_hz must be a number, not '1_0'"})


def raw_request(bench, head, body=b""):
    """The status line and the body of the answer to a request written by
    hand, and whether the workbench closed the connection after it."""
    with socket.create_connection(("127.0.0.1", bench.port), timeout=10) as connection:
        connection.sendall(head.replace(b"TOKEN", bench.token.encode()) + body)
        connection.shutdown(socket.SHUT_WR)
        answer = b""
        while True:
            piece = connection.recv(65536)
            if not piece:
                break
            answer += piece
    status_line, _, rest = answer.partition(b"\r\n")
    return status_line.decode(), rest.split(b"\r\n\r\n", 1)[-1]


@pytest.mark.parametrize("length,status", [
    (b"1_0", "400"), (b"+2", "400"), (b"-2", "400"), (b"0x2", "400"), (b"2.0", "400"),
    ("\u0662".encode(), "400"), (b"", "400"), (b"2 2", "400"),
    (b"65537", "413"), (b"99999999999999999999", "413"),
    # Read as a request: no plot has been started.
    (b"2", "404"), (b" 2 ", "404"),
])
def test_the_content_length_is_plain_digits(line, length, status):
    head = (b"POST /api/plot/stop HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Workbench-Token: TOKEN\r\n"
            b"Content-Length: " + length + b"\r\n\r\n")
    got, body = raw_request(line, head, b"{}")
    assert got.split()[1] == status, (got, body)


def test_a_body_in_chunks_or_with_two_lengths_is_refused(line):
    base = b"POST /api/plot/stop HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Workbench-Token: TOKEN\r\n"
    got, body = raw_request(line, base + b"Transfer-Encoding: chunked\r\n\r\n",
                            b"2\r\n{}\r\n0\r\n\r\n")
    assert got.split()[1] == "501" and b"Content-Length" in body
    got, _ = raw_request(line, base + b"Content-Length: 2\r\nContent-Length: 3\r\n\r\n", b"{} ")
    assert got.split()[1] == "400"


DEEP = "the body nests deeper than 32 levels"


@pytest.mark.parametrize("raw,error", [
    (b"[" * 30000 + b"]" * 30000, DEEP),
    (b'{"a":' * 33 + b"1" + b"}" * 33, DEEP),
    (b'{"id": ' + b"[" * 33 + b"]" * 33 + b"}", DEEP),
    (b'{"a":' * 32 + b"1" + b"}" * 32, "id is missing"),
    # Brackets inside strings, after escaped quotes and backslashes, do not count.
    (b'{"id": "' + b"[" * 40 + b'\\"' + b"[" * 40 + b'\\\\"}', "id must be a number, not '"
     + "[" * 40 + "\"" + "[" * 40 + "\\\\'"),
], ids=["30000 arrays", "33 objects", "33 arrays in an object", "32 objects", "in a string"])
def test_json_nests_at_most_32_deep(line, raw, error):
    assert line.request("POST", "/api/write", raw_body=raw) == (400, {"error": error})
