"""Library calls that Ctrl-C can interrupt.

Python handles a signal only between bytecodes, on the main thread, so a
call into the library would hold Ctrl-C back for its whole budget. The main
thread's long calls therefore run on a worker thread of the port while the
main thread waits in short slices: a KeyboardInterrupt (or any exception a
signal handler raises) ends the wait at once, the call's result is dropped,
and the port stays held until the call has ended in the library (see
port_gate). Short calls, whose budget is at most DIRECT_BUDGET_MS, run on
the main thread itself when the port is free: Ctrl-C then takes effect when
the call returns, within that bound, and the call is spared the hand-over,
whose wake-ups and context switches cost more than the call itself. Other
threads receive no signals and call the library themselves.
"""

from __future__ import annotations

import os
import queue
import threading
from typing import Any, Callable, Optional

from .after_fork import renew_in_child
from .port_gate import WAIT_SLICE_S, PortGate, Ticket
from .status import PortClosedError


class _Job:
    __slots__ = ("ticket", "function", "args", "done", "result", "error")

    def __init__(self, ticket: Ticket, function: Callable[..., Any], args: tuple) -> None:
        self.ticket = ticket
        self.function = function
        self.args = args
        # Held until the worker has finished with the job.
        self.done = threading.Lock()
        self.done.acquire()
        self.result: Any = None
        self.error: Optional[BaseException] = None


def _call(gate: PortGate, ticket: Ticket, function: Callable[..., Any], args: tuple) -> Any:
    handle = gate.enter(ticket)
    if handle is None:
        return None  # abandoned before it began: nobody wants it now
    try:
        return function(handle, *args)
    finally:
        gate.leave(ticket)


def _serve(gate: PortGate, jobs: "queue.SimpleQueue[Optional[_Job]]") -> None:
    # Holds no reference to the Port, which can be collected while it runs.
    while True:
        job = jobs.get()
        if job is None:
            return
        try:
            job.result = _call(gate, job.ticket, job.function, job.args)
        except BaseException as error:  # noqa: BLE001 - handed to the caller
            job.error = error
        job.done.release()


# The longest budget a main-thread call may wait out before Ctrl-C takes
# effect: a quarter of a second is still "at once" to a user at a keyboard,
# and covers the package's default (DEFAULT_TIMEOUT_MS) and the budgets a
# control loop gives its servos.
DIRECT_BUDGET_MS = 250


class CallRunner:
    """Runs one port's library calls: the main thread's on a worker."""

    def __init__(self, gate: PortGate, device: str) -> None:
        self._gate = gate
        self._device = device
        self._lock = threading.Lock()
        self._jobs: "Optional[queue.SimpleQueue[Optional[_Job]]]" = None
        self._worker_pid = 0
        self._stopped = False
        renew_in_child(self)

    def _renew_after_fork(self) -> None:
        # The parent's worker is not in the child; a new one starts on demand.
        self._lock = threading.Lock()
        self._jobs = None

    def run(self, operation: str, line: bool, function: Callable[..., Any], *args,
            budget_ms: Optional[int] = None) -> Any:
        """``function(handle, *args)`` once the gate lets the call in. A line
        call takes the library's port locks (see PortGate). ``budget_ms``:
        the longest the call waits for a reply; None where it is not known.
        Raises PortClosedError once a close has begun."""
        ticket = Ticket(operation, line)
        if threading.current_thread() is not threading.main_thread():
            return _call(self._gate, ticket, function, args)
        if budget_ms is not None and budget_ms <= DIRECT_BUDGET_MS:
            handle = self._gate.enter_now(ticket)
            if handle is not None:
                try:
                    return function(handle, *args)
                finally:
                    self._gate.leave(ticket)
        job = _Job(ticket, function, args)
        self._submit(job)
        try:
            while not job.done.acquire(timeout=WAIT_SLICE_S):
                pass
        except BaseException:
            self._gate.abandon(ticket)
            raise
        if job.error is not None:
            raise job.error
        return job.result

    def _submit(self, job: _Job) -> None:
        with self._lock:
            if self._stopped:
                raise PortClosedError(self._device, job.ticket.operation, self._gate.closed_why)
            # A child process after fork() has no worker of its parent's.
            if self._jobs is None or self._worker_pid != os.getpid():
                self._jobs = queue.SimpleQueue()
                self._worker_pid = os.getpid()
                threading.Thread(target=_serve, args=(self._gate, self._jobs),
                                 name="servo-bus call %s" % self._device, daemon=True).start()
            self._jobs.put(job)

    def stop(self) -> None:
        """Lets the worker end once the calls given to it have ended."""
        with self._lock:
            self._stopped = True
            if self._jobs is not None:
                self._jobs.put(None)
                self._jobs = None
