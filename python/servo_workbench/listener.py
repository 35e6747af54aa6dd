"""The listening side of the HTTP server: a thread per connection, and a
bound on how many are held at once.

Each connection holds a thread and a descriptor until it ends. Past the
bound, a new connection is answered 503 at once and closed, so that idle or
slow clients cannot take every descriptor; the bound is kept well below the
process's descriptor limit, leaving room for the serial port and the page's
files. Should descriptors still run out, one kept in reserve lets the
server take the waiting connection and refuse it cleanly: a listener that
stays readable while accept fails would otherwise be polled in a busy loop.
"""

from __future__ import annotations

import errno
import os
import socket
import sys
import threading
from http.server import ThreadingHTTPServer
from typing import Any, Optional

from .connection_io import ClientGone, short_answer

MOST_CONNECTIONS = 64
# Descriptors left for everything else: the serial port and its lock, the
# page's files as they are read, the reserve below.
SPARE_DESCRIPTORS = 16
OUT_OF_DESCRIPTORS = (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM)
BUSY = short_answer(503, "Service Unavailable",
                    "the workbench holds as many connections as it may: try again shortly")


def connection_bound(most: int = MOST_CONNECTIONS) -> int:
    """How many connections may be held at once under this process's
    descriptor limit."""
    try:
        import resource
        soft, _ = resource.getrlimit(resource.RLIMIT_NOFILE)
    except (ImportError, OSError, ValueError):  # Windows: no such limit on sockets
        return most
    if soft == resource.RLIM_INFINITY:
        return most
    try:
        in_use = len(os.listdir("/proc/self/fd"))
    except OSError:
        in_use = SPARE_DESCRIPTORS
    return max(1, min(most, soft - in_use - SPARE_DESCRIPTORS))


def _refuse(connection: socket.socket) -> None:
    # A fresh connection's send buffer is empty: this short answer goes at
    # once or not at all, and never waits on the client.
    try:
        connection.setblocking(False)
        connection.send(BUSY)
    except OSError:
        pass


class BoundedServer(ThreadingHTTPServer):
    daemon_threads = True
    # Connections the kernel completes before the server takes them: a
    # browser opens several at once, and a client that connects in a quick
    # loop outpaces the thread started for each. A full queue drops the
    # next connect, which the client's kernel retries only after a second.
    request_queue_size = 1024
    verbose = False

    def __init__(self, address: Any, handler: Any) -> None:
        self.most_connections = connection_bound()
        self._held = 0
        self._ended = threading.Condition()
        self._reserve: Optional[int] = self._open_reserve()
        super().__init__(address, handler)

    @staticmethod
    def _open_reserve() -> Optional[int]:
        try:
            return os.open(os.devnull, os.O_RDONLY)
        except OSError:
            return None

    @property
    def held(self) -> int:
        with self._ended:
            return self._held

    def get_request(self) -> Any:
        try:
            return super().get_request()
        except OSError as error:
            if error.errno in OUT_OF_DESCRIPTORS:
                self._refuse_without_descriptors()
            raise

    def _refuse_without_descriptors(self) -> None:
        connection = None
        if self._reserve is not None:
            os.close(self._reserve)
            self._reserve = None
            try:
                connection, _ = self.socket.accept()
            except OSError:
                pass
            else:
                _refuse(connection)
                connection.close()
            self._reserve = self._open_reserve()
        if connection is None or self._reserve is None:
            # No descriptor to take the waiting connection with: wait for a
            # connection to end (bounded, so that a shutdown gets through).
            with self._ended:
                self._ended.wait(0.5)

    def verify_request(self, request: Any, client_address: Any) -> bool:
        with self._ended:
            if self._held < self.most_connections:
                self._held += 1
                return True
        _refuse(request)
        return False

    def process_request(self, request: Any, client_address: Any) -> None:
        try:
            super().process_request(request, client_address)
        except BaseException:  # no thread for it: not held
            self._release()
            self.shutdown_request(request)
            raise

    def process_request_thread(self, request: Any, client_address: Any) -> None:
        try:
            super().process_request_thread(request, client_address)
        finally:
            self._release()

    def _release(self) -> None:
        with self._ended:
            self._held -= 1
            self._ended.notify_all()

    def handle_error(self, request: Any, client_address: Any) -> None:
        error = sys.exc_info()[1]
        if isinstance(error, (ClientGone, OSError)):
            # A client that went away is not the workbench's fault.
            print("servo-workbench: %s went away (%s)" % (_address(client_address), error),
                  file=sys.stderr)
            return
        super().handle_error(request, client_address)

    def server_close(self) -> None:
        super().server_close()
        if self._reserve is not None:
            os.close(self._reserve)
            self._reserve = None


def _address(client_address: Any) -> str:
    if isinstance(client_address, tuple) and len(client_address) >= 2:
        host, port = client_address[:2]
        return ("[%s]:%d" if ":" in str(host) else "%s:%d") % (host, port)
    return str(client_address)
