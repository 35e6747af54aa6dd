"""The HTTP server: the page's files and the JSON API it uses, on Python's
own http.server with a thread per connection (listener.py bounds them, and
connection_io.py times them). Every answer of the API is JSON; a refused or
bad request gets a 4xx with an ``error`` in words, never a stack trace.

    GET  /api/state              the open port, the scan, the plot
    GET  /api/ports              the machine's serial ports
    POST /api/open               {"device", "protocol": "rs"|"b3m", "rate"}
    POST /api/reopen             the last port again, as it was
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
    POST /api/profile            {"profile": {...}, "file"}: a servo profile, checked
    POST /api/profile/clear
    POST /api/field              {"id", "field", "value", "check"}: a field, in its unit
    GET  /api/servos?ids=&fields=  chosen fields of many servos
    GET  /api/saved?id=          the servo's memory, as the file that saves it
    POST /api/restore            {"saved": {...}, "file", "id", "apply"}: differences, writes
"""

from __future__ import annotations

import io
import json
import sys
from http.server import BaseHTTPRequestHandler
from typing import Any, Callable, Dict, Optional, Tuple
from urllib.parse import parse_qs, urlsplit

from _servo_bus.status import PortClosedError, ServoError, ServoTimeout

from . import __version__, static_files
from .access import Access, Refused
from .answer import Answer
from .arguments import BadRequest
from .bus import NotOpen
from .connection_io import (WRITE_SECONDS, ClientGone, DeadlineReader, RequestTimeout, TimedWriter,
                            short_answer)
from .listener import BoundedServer
from .request_body import read_json
from .tabs import Client, client_of
from .workbench import Workbench

Route = Callable[[Workbench, Dict[str, Any], Client], Dict[str, Any]]
GET_ROUTES: Dict[str, Route] = {
    "/api/state": Workbench.get_state, "/api/ports": Workbench.get_ports,
    "/api/scan": Workbench.get_scan, "/api/memory": Workbench.get_memory,
    "/api/plot": Workbench.get_plot, "/api/log": Workbench.get_log,
    "/api/servos": Workbench.get_servos, "/api/saved": Workbench.get_saved,
}
POST_ROUTES: Dict[str, Route] = {
    "/api/open": Workbench.post_open, "/api/reopen": Workbench.post_reopen,
    "/api/close": Workbench.post_close,
    "/api/scan": Workbench.post_scan, "/api/scan/cancel": Workbench.post_scan_cancel,
    "/api/write": Workbench.post_write, "/api/plot": Workbench.post_plot,
    "/api/plot/stop": Workbench.post_plot_stop, "/api/profile": Workbench.post_profile,
    "/api/profile/clear": Workbench.post_profile_clear, "/api/field": Workbench.post_field,
    "/api/restore": Workbench.post_restore,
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
            self._json(200, route(self.workbench, query if method == "GET" else body,
                                  client_of(self.headers)))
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
