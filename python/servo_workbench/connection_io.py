"""A connection's socket as the files the HTTP handler reads and writes,
with the time limits that keep one slow or silent client from holding a
thread and a descriptor for ever.

A connection may sit idle between requests for a while (a browser keeps its
connections open), but once a request's first byte has come, its headers
and body must all be in within a few seconds. An answer that the client
does not take within a while ends the connection too. A client that went
away shows as ClientGone, which the server turns into one short line.
"""

from __future__ import annotations

import io
import json
import socket
import time
from typing import Optional

IDLE_SECONDS = 10.0  # between requests on one connection
REQUEST_SECONDS = 5.0  # from a request's first byte to the end of its body
WRITE_SECONDS = 10.0  # for the client to take each piece of an answer


class RequestTimeout(Exception):
    """The client sent nothing for too long, or not the whole request in
    time; ``started`` tells which."""

    def __init__(self, started: bool) -> None:
        super().__init__("a whole request did not come within %g s" % REQUEST_SECONDS
                         if started else "no request came within %g s" % IDLE_SECONDS)
        self.started = started


class ClientGone(Exception):
    """The client closed or reset the connection while it was being served."""


class DeadlineReader(io.RawIOBase):
    def __init__(self, sock: socket.socket) -> None:
        super().__init__()
        self._sock = sock
        self._deadline: Optional[float] = None

    def readable(self) -> bool:
        return True

    def next_request(self) -> None:
        """The next bytes are a new request's: it gets its own deadline,
        which starts when its first byte comes."""
        self._deadline = None

    @property
    def started(self) -> bool:
        return self._deadline is not None

    def readinto(self, buffer) -> int:  # type: ignore[override]
        wait = IDLE_SECONDS if self._deadline is None else self._deadline - time.monotonic()
        if wait <= 0:
            raise RequestTimeout(self.started)
        self._sock.settimeout(wait)
        try:
            count = self._sock.recv_into(buffer)
        except socket.timeout:
            raise RequestTimeout(self.started) from None
        except OSError as error:
            raise ClientGone(str(error)) from None
        finally:
            self._sock.settimeout(WRITE_SECONDS)
        if count and self._deadline is None:
            self._deadline = time.monotonic() + REQUEST_SECONDS
        return count


class TimedWriter(io.RawIOBase):
    def __init__(self, sock: socket.socket) -> None:
        super().__init__()
        self._sock = sock

    def writable(self) -> bool:
        return True

    def write(self, data) -> int:  # type: ignore[override]
        try:
            self._sock.sendall(data)
        except OSError as error:  # a timeout too: the client stopped reading
            raise ClientGone(str(error) or type(error).__name__) from None
        return len(data)


def short_answer(status: int, reason: str, error: str) -> bytes:
    """A whole HTTP answer that closes the connection, for where no request
    has been parsed (a refused connection, a request that came too slowly)."""
    body = json.dumps({"error": error}).encode("utf-8")
    head = ("HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n" % (status, reason, len(body)))
    return head.encode("ascii") + body
