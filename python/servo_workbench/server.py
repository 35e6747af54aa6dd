"""The HTTP server: the page's files and the JSON API it uses, on Python's
own http.server with a thread per connection (listener.py bounds them, and
connection_io.py times them). Every answer of the API is JSON; a refused or
bad request gets a 4xx with an ``error`` in words, never a stack trace.

    GET  /api/state              the open port, the scan, the plot
    GET  /api/ports              the machine's serial ports
    POST /api/open               {"device", "protocol": "rs"|"b3m", "rate"}
    POST /api/close
    POST /api/scan               {"first", "last", "rates": [...], "timeout_ms"}
    GET  /api/scan               the scan's progress and findings
    POST /api/scan/cancel
    GET  /api/memory?id=&address=&length=
    POST /api/write              {"id", "address", "bytes": [...]}
                                 or {"id", "address", "value", "width": 1|2, "signed"}
    POST /api/plot               {"series": [{"id", "address", "width", "signed"}], "rate_hz"}
    GET  /api/plot?since=SEQ     the samples after SEQ
    POST /api/plot/stop
    GET  /api/log?since=SEQ      the calls made on the line after SEQ
"""

from __future__ import annotations

import io
import json
import sys
import threading
from http.server import BaseHTTPRequestHandler
from typing import Any, Callable, Dict, Optional, Tuple
from urllib.parse import parse_qs, urlsplit

import kovent
from _servo_bus.status import PortClosedError, ServoError, ServoTimeout

from . import __version__, arguments, static_files
from .access import Access, Refused
from .answer import Answer
from .arguments import BadRequest
from .bus import Bus, NotOpen
from .call_log import CallLog
from .connection_io import (WRITE_SECONDS, ClientGone, DeadlineReader, RequestTimeout, TimedWriter,
                            short_answer)
from .listener import BoundedServer
from .plot import Plot, Series
from .request_body import read_json
from .scan import Scan

COMMON_RATES = [9600, 19200, 38400, 57600, 115200, 230400, 460800, 625000, 1000000, 1250000,
                1500000, 2000000, 3000000]
# Which HTTP status a port that did not open gets, by the package's kind.
OPEN_FAILURE_STATUS = {"no_such_device": 404, "busy": 409, "permission_denied": 403}


class Workbench:
    """What the server serves: the line, its jobs and its log."""

    def __init__(self) -> None:
        self.log = CallLog()
        self.bus = Bus(self.log)
        self.scan: Optional[Scan] = None
        self.plot: Optional[Plot] = None
        self._jobs = threading.Lock()

    def shutdown(self) -> None:
        if self.scan is not None:
            self.scan.cancel()
            self.scan.wait(2)
        if self.plot is not None:
            self.plot.stop()
        self.bus.close()

    # GET

    def get_state(self, query: Dict[str, str]) -> Dict[str, Any]:
        return {"version": __version__, "port": self.bus.state(), "rates": COMMON_RATES,
                "protocols": list(arguments.PROTOCOLS),
                "scan": self.scan.report() if self.scan else None,
                "plot_running": bool(self.plot and self.plot.running)}

    def get_ports(self, query: Dict[str, str]) -> Dict[str, Any]:
        ports = kovent.list_ports()
        return {"ports": [{"device": p.device, "stable_name": p.stable_name, "usb_id": p.usb_id,
                           "manufacturer": p.manufacturer, "product": p.product,
                           "serial_number": p.serial_number, "driver": p.driver,
                           "openable": p.openable, "problem": p.problem} for p in ports]}

    def get_scan(self, query: Dict[str, str]) -> Dict[str, Any]:
        if self.scan is None:
            raise Answer(404, {"error": "no scan has been started"})
        return self.scan.report()

    def get_memory(self, query: Dict[str, str]) -> Dict[str, Any]:
        id = arguments.servo_id(query)
        address = arguments.address(query)
        length = arguments.integer(query, "length", 1, arguments.MEMORY_SIZE)
        if address + length > arguments.MEMORY_SIZE:
            raise BadRequest("address + length must be at most %d, not %d"
                             % (arguments.MEMORY_SIZE, address + length))
        data = self.bus.read(id, address, length)
        return {"id": id, "address": address, "bytes": list(data)}

    def get_plot(self, query: Dict[str, str]) -> Dict[str, Any]:
        if self.plot is None:
            raise Answer(404, {"error": "no plot has been started"})
        return self.plot.report(arguments.integer(query, "since", 0, 2**53, 0))

    def get_log(self, query: Dict[str, str]) -> Dict[str, Any]:
        return {"entries": self.log.since(arguments.integer(query, "since", 0, 2**53, 0))}

    # POST

    def post_open(self, body: Dict[str, Any]) -> Dict[str, Any]:
        device = arguments.text(body, "device")
        protocol = arguments.protocol(body)
        rate = arguments.rate(body)
        with self._jobs:
            self._stop_jobs()
            try:
                self.bus.open(device, protocol, rate)
            except kovent.PortOpenError as error:
                raise Answer(OPEN_FAILURE_STATUS.get(error.kind, 400),
                             {"error": str(error), "kind": error.kind}) from None
            except kovent.LibraryNotFoundError as error:
                raise Answer(503, {"error": str(error), "kind": "no_library"}) from None
        return {"port": self.bus.state()}

    def post_close(self, body: Dict[str, Any]) -> Dict[str, Any]:
        with self._jobs:
            self._stop_jobs()
            self.bus.close()
        return {"port": self.bus.state()}

    def _stop_jobs(self) -> None:
        if self.scan is not None and self.scan.running:
            self.scan.cancel()
            self.scan.wait(5)
        if self.plot is not None:
            self.plot.stop()

    def post_scan(self, body: Dict[str, Any]) -> Dict[str, Any]:
        first = arguments.servo_id(body, "first")
        last = arguments.servo_id(body, "last")
        if last < first:
            raise BadRequest("last (%d) must not be below first (%d)" % (last, first))
        rates = arguments.rate_list(body) if "rates" in body else None
        timeout_ms = arguments.integer(body, "timeout_ms", 1, 1000, 30)
        if not self.bus.state()["open"]:
            raise NotOpen("no port is open: open one first")
        with self._jobs:
            if self.scan is not None and self.scan.running:
                raise Answer(409, {"error": "a scan is running: cancel it first"})
            self.scan = Scan(self.bus, list(range(first, last + 1)), rates or [self.bus.rate],
                             timeout_ms).start()
        return self.scan.report()

    def post_scan_cancel(self, body: Dict[str, Any]) -> Dict[str, Any]:
        if self.scan is None:
            raise Answer(404, {"error": "no scan has been started"})
        self.scan.cancel()
        self.scan.wait(2)
        return self.scan.report()

    def post_write(self, body: Dict[str, Any]) -> Dict[str, Any]:
        id = arguments.servo_id(body)
        address = arguments.address(body)
        if "bytes" in body:
            data = arguments.byte_list(body, "bytes", arguments.MEMORY_SIZE)
        else:
            width = arguments.integer(body, "width", 1, 2)
            signed = arguments.flag(body, "signed")
            low, high = ((-(1 << (8 * width - 1)), (1 << (8 * width - 1)) - 1) if signed
                         else (0, (1 << (8 * width)) - 1))
            value = arguments.integer(body, "value", low, high)
            data = value.to_bytes(width, "little", signed=signed)
        arguments.write_span(address, len(data), self.bus.protocol)
        self.bus.write(id, address, data)
        return {"id": id, "address": address, "bytes": list(data)}

    def post_plot(self, body: Dict[str, Any]) -> Dict[str, Any]:
        raw = body.get("series")
        if not isinstance(raw, list) or not 1 <= len(raw) <= 8:
            raise BadRequest("series must be a list of 1 to 8 series")
        series = []
        for item in raw:
            if not isinstance(item, dict):
                raise BadRequest("each series must be an object with id, address, width, signed")
            address = arguments.address(item)
            width = arguments.integer(item, "width", 1, 2)
            if address + width > arguments.MEMORY_SIZE:
                raise BadRequest("a %d-byte value cannot start at 0x%02X" % (width, address))
            series.append(Series(arguments.servo_id(item), address, width,
                                 arguments.flag(item, "signed")))
        rate_hz = arguments.number(body, "rate_hz", 0.1, 100)
        if not self.bus.state()["open"]:
            raise NotOpen("no port is open: open one first")
        with self._jobs:
            if self.plot is not None:
                self.plot.stop()
            self.plot = Plot(self.bus, series, rate_hz).start()
        return self.plot.report(2**53)

    def post_plot_stop(self, body: Dict[str, Any]) -> Dict[str, Any]:
        if self.plot is None:
            raise Answer(404, {"error": "no plot has been started"})
        self.plot.stop()
        return self.plot.report(2**53)


GET_ROUTES: Dict[str, Callable[[Workbench, Dict[str, str]], Dict[str, Any]]] = {
    "/api/state": Workbench.get_state, "/api/ports": Workbench.get_ports,
    "/api/scan": Workbench.get_scan, "/api/memory": Workbench.get_memory,
    "/api/plot": Workbench.get_plot, "/api/log": Workbench.get_log,
}
POST_ROUTES: Dict[str, Callable[[Workbench, Dict[str, Any]], Dict[str, Any]]] = {
    "/api/open": Workbench.post_open, "/api/close": Workbench.post_close,
    "/api/scan": Workbench.post_scan, "/api/scan/cancel": Workbench.post_scan_cancel,
    "/api/write": Workbench.post_write, "/api/plot": Workbench.post_plot,
    "/api/plot/stop": Workbench.post_plot_stop,
}


def _servo_failure(error: ServoError) -> Tuple[int, Dict[str, Any]]:
    body = {"error": str(error), "status": "0x%04X" % error.status,
            "status_names": list(error.names)}
    if isinstance(error, PortClosedError):
        return 409, body
    # The servo did not answer in time, or answered wrongly: the request was
    # sound, the far side failed it.
    return (504 if isinstance(error, ServoTimeout) else 502), body


class Handler(BaseHTTPRequestHandler):
    server_version = "servo-workbench/" + __version__
    sys_version = ""
    protocol_version = "HTTP/1.1"
    workbench: Workbench
    access: Access

    def setup(self) -> None:
        # The socket's own files, but with the time limits of connection_io.
        self.connection = self.request
        self.connection.settimeout(WRITE_SECONDS)
        self.reader = DeadlineReader(self.connection)
        self.rfile = io.BufferedReader(self.reader)
        self.wfile = TimedWriter(self.connection)

    def handle(self) -> None:
        try:
            self.close_connection = True
            self.handle_one_request()
            while not self.close_connection:
                self.reader.next_request()
                self.handle_one_request()
        except RequestTimeout as timeout:
            # A connection left idle just ends; a request cut short by the
            # deadline is told so, in case its client still listens.
            if timeout.started:
                self._note("%s: closed" % timeout)
                try:
                    self.wfile.write(short_answer(408, "Request Timeout", str(timeout)))
                except ClientGone:
                    pass
        except ClientGone as gone:
            self._note("went away (%s)" % gone)

    def _note(self, what: str) -> None:
        host, port = self.client_address[:2]
        print(("servo-workbench: [%s]:%d %s" if ":" in host else "servo-workbench: %s:%d %s")
              % (host, port, what), file=sys.stderr)

    def log_message(self, format: str, *args: Any) -> None:
        if getattr(self.server, "verbose", False):
            super().log_message(format, *args)

    def _send(self, status: int, body: bytes, content_type: str,
              extra: Tuple[Tuple[str, str], ...] = ()) -> None:
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Referrer-Policy", "no-referrer")
        self.send_header("Content-Security-Policy",
                         "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:;"
                         " frame-ancestors 'none'")
        for name, value in extra:
            self.send_header(name, value)
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def _json(self, status: int, body: Dict[str, Any]) -> None:
        self._send(status, json.dumps(body).encode("utf-8"), "application/json")

    def do_GET(self) -> None:
        self._serve("GET")

    def do_POST(self) -> None:
        self._serve("POST")

    def do_PUT(self) -> None:
        self._serve("PUT")

    def do_DELETE(self) -> None:
        self._serve("DELETE")

    def do_PATCH(self) -> None:
        self._serve("PATCH")

    def do_OPTIONS(self) -> None:
        # No CORS: a preflight from another site's page gets no permission.
        self._serve("OPTIONS")

    def send_error(self, code: int, message: Optional[str] = None, explain: Optional[str] = None) -> None:
        # What http.server itself refuses (a malformed request line, an
        # unknown method) is answered in JSON too.
        self.close_connection = True
        self._json(code, {"error": message or self.responses.get(code, ("error",))[0]})

    def _serve(self, method: str) -> None:
        try:
            parts = urlsplit(self.path)
            query = {key: values[-1] for key, values in parse_qs(parts.query).items()}
            path = parts.path
            # Who asks is settled on the headers alone, before a byte of the
            # body is read: a refused request then ends its connection.
            try:
                proved = self.access.check(path, self.headers, query.get("token"))
            except Refused:
                self.close_connection = True
                raise
            if method == "POST":
                body = read_json(self.headers, self.rfile)
            else:
                body = {}
                if self.headers.get("Content-Length", "0").strip() not in ("", "0") or \
                        self.headers.get("Transfer-Encoding") is not None:
                    # A body no call reads: the connection ends after the answer.
                    self.close_connection = True
            if path.startswith("/api/"):
                self._api(method, path, query, body)
            elif method != "GET":
                raise Answer(405, {"error": "only GET for the page's files"})
            else:
                self._static(path, proved)
        except (ClientGone, RequestTimeout):
            raise
        except Refused as refusal:
            self._json(refusal.status, {"error": str(refusal)})
        except Answer as answer:
            self.close_connection = self.close_connection or answer.close
            self._json(answer.status, answer.body)
        except BadRequest as error:
            self._json(400, {"error": str(error)})
        except Exception as error:  # never a stack trace to the client
            print("servo-workbench: %s %s: %r" % (method, self.path, error), file=sys.stderr)
            self._json(500, {"error": "the workbench failed on this request: %s"
                                      % type(error).__name__})

    def _api(self, method: str, path: str, query: Dict[str, str], body: Dict[str, Any]) -> None:
        routes = GET_ROUTES if method == "GET" else POST_ROUTES if method == "POST" else {}
        route = routes.get(path)
        if route is None:
            if path in GET_ROUTES or path in POST_ROUTES:
                allowed = "POST" if path in POST_ROUTES else "GET"
                raise Answer(405, {"error": "%s %s is refused: use %s" % (method, path, allowed)})
            raise Answer(404, {"error": "no such API call: %s" % path})
        try:
            self._json(200, route(self.workbench, query if method == "GET" else body))
        except NotOpen as error:
            self._json(409, {"error": str(error)})
        except ServoError as error:
            status, answer = _servo_failure(error)
            answer["lost"] = self.workbench.bus.state().get("lost", False)
            self._json(status, answer)
        except (ValueError, TypeError) as error:
            # The package's own checks: a length the protocol cannot carry.
            self._json(400, {"error": str(error)})

    def _static(self, path: str, proved: bool) -> None:
        if path in ("/", "/index.html"):
            name = "index.html"
        elif path.startswith("/static/"):
            name = path[len("/static/"):]
        else:
            raise Answer(404, {"error": "not found"})
        found = static_files.find(name)
        if found is None:
            raise Answer(404, {"error": "not found"})
        with open(found[0], "rb") as f:
            content = f.read()
        extra = (self.access.cookie_header(),) if proved and name == "index.html" else ()
        self._send(200, content, found[1], extra)


class Server(BoundedServer):
    def __init__(self, host: str, port: int, token: Optional[str] = None,
                 verbose: bool = False) -> None:
        import socket
        if ":" in host:
            self.address_family = socket.AF_INET6
        self.workbench = Workbench()
        self.access = Access(host, token)
        self.verbose = verbose
        handler = type("BoundHandler", (Handler,), {"workbench": self.workbench,
                                                     "access": self.access})
        super().__init__((host, port), handler)

    @property
    def url(self) -> str:
        import socket
        host, port = self.server_address[:2]
        if host in ("0.0.0.0", "::"):
            # Every address of this machine: the name others reach it by.
            host = socket.gethostname()
        shown = "[%s]" % host if ":" in host else host
        return "http://%s:%d/?token=%s" % (shown, port, self.access.token)

    def server_close(self) -> None:
        self.workbench.shutdown()
        super().server_close()
