"""Who may use one port's handle, and when.

The library frees a port's record when it is closed, and hands the same
address to a later open, so the handle must never be used once a close has
begun; and a call queued inside the library cannot be called back. So the
calls that take the library's port locks (every transaction, raw packet and
rate change) pass one at a time here, where a close can still refuse them:
at most one of them is inside the library, and a close waits for that one
only. A call whose caller has stopped waiting for it (Ctrl-C) still holds
the port until it ends in the library; the handle is freed by whoever ends
last.
"""

from __future__ import annotations

import threading
from typing import Callable, Optional

from .after_fork import renew_in_child
from .status import PortClosedError, PortInheritedError

# How long a wait lasts before it looks again: a thread that waits on a lock
# handles its signals only between waits on some systems.
WAIT_SLICE_S = 0.05


class Ticket:
    """One call's place at the gate."""

    __slots__ = ("operation", "line", "inside", "abandoned")

    def __init__(self, operation: str, line: bool) -> None:
        self.operation = operation
        # Whether it takes the library's port locks, and so the line here.
        self.line = line
        self.inside = False
        self.abandoned = False


class PortGate:
    """The handle of one open port and the calls using it."""

    def __init__(self, handle: int, device: str, free: Callable[[int], object]) -> None:
        self._state = threading.Condition(threading.Lock())
        self._handle: Optional[int] = handle
        self._device = device
        self._free = free
        # Once a close has begun: the handle still to be freed, until no call
        # is inside.
        self._to_free: Optional[int] = None
        self._freed = False
        self._inside = 0
        self._abandoned = 0
        self._line_taken = False
        # Threads waiting in enter() or for a close, which leave() must wake.
        self._waiting = 0
        self.closed_why = ""
        # In a child made by fork(): the port is the parent's.
        self.inherited = False
        renew_in_child(self)

    def _renew_after_fork(self) -> None:
        # Calls inside at the fork were the parent's threads'; none is here.
        self._state = threading.Condition(threading.Lock())
        self._inside = 0
        self._abandoned = 0
        self._line_taken = False
        self._waiting = 0
        self.inherited = True

    @property
    def closed(self) -> bool:
        return self._handle is None

    @property
    def freed(self) -> bool:
        """Whether the library has freed the port's record."""
        return self._freed

    @property
    def inside(self) -> int:
        """How many calls are inside the library now."""
        return self._inside

    def enter(self, ticket: Ticket) -> Optional[int]:
        """The handle, once the call may use it: a line call waits for the
        line, every call for an abandoned one to end. None for a call
        abandoned while it waited. Raises PortClosedError once a close has
        begun."""
        with self._state:
            while True:
                if ticket.abandoned:
                    return None
                if self._may_enter(ticket):
                    return self._let_in(ticket)
                # Never the main thread's wait (see call_runner): no slices.
                self._waiting += 1
                try:
                    self._state.wait()
                finally:
                    self._waiting -= 1

    def enter_now(self, ticket: Ticket) -> Optional[int]:
        """The handle if the call may use it at once; None where it would
        have to wait. Raises as ``enter`` does."""
        with self._state:
            return self._let_in(ticket) if self._may_enter(ticket) else None

    def _may_enter(self, ticket: Ticket) -> bool:
        if self._handle is None:
            raise PortClosedError(self._device, ticket.operation, self.closed_why)
        if self.inherited and ticket.line:
            raise PortInheritedError(self._device, ticket.operation)
        return not self._abandoned and not (ticket.line and self._line_taken)

    def _let_in(self, ticket: Ticket) -> int:
        self._inside += 1
        ticket.inside = True
        if ticket.line:
            self._line_taken = True
        return self._handle  # type: ignore[return-value]

    def leave(self, ticket: Ticket) -> None:
        """The call has returned from the library."""
        with self._state:
            self._inside -= 1
            ticket.inside = False
            if ticket.line:
                self._line_taken = False
            if ticket.abandoned:
                self._abandoned -= 1
            # Most calls find nobody waiting: a notify would cost them more
            # than the call's own bookkeeping.
            if self._waiting:
                self._state.notify_all()
            if self._to_free is None:
                return
            handle = self._take_if_idle()
        self._free_now(handle)

    def abandon(self, ticket: Ticket) -> None:
        """The caller waits no more: a call not yet inside never enters; one
        inside keeps everyone off the port until it ends there."""
        with self._state:
            if ticket.abandoned:
                return
            ticket.abandoned = True
            if ticket.inside:
                self._abandoned += 1
            self._state.notify_all()

    def begin_close(self, why: str) -> bool:
        """Refuses every call not yet inside from now on. False when a close
        had begun already."""
        with self._state:
            if self._handle is None:
                return False
            self._to_free, self._handle = self._handle, None
            self.closed_why = why
            self._state.notify_all()
            return True

    def wait_for_calls(self) -> None:
        """Waits, once a close has begun, until the library has freed the
        port's record, which happens when no call is inside; calls that
        nobody waits for any more (Ctrl-C) are not waited for: the last of
        them frees it. A signal can end the wait; the record is freed all the
        same."""
        self._wait(lambda: self._abandoned and self._inside == self._abandoned)

    def wait_until_freed(self) -> None:
        """Waits, once a close has begun, until the library has freed the
        port's record, abandoned calls and all."""
        self._wait(lambda: False)

    def _wait(self, enough: Callable[[], object]) -> None:
        with self._state:
            while True:
                handle = self._take_if_idle()
                if handle is not None:
                    break
                if self._freed or enough():
                    return
                self._waiting += 1
                try:
                    self._state.wait(WAIT_SLICE_S)
                finally:
                    self._waiting -= 1
        self._free_now(handle)

    def _take_if_idle(self) -> Optional[int]:
        if self._to_free is None or self._inside:
            return None
        handle, self._to_free = self._to_free, None
        return handle

    def _free_now(self, handle: Optional[int]) -> None:
        if handle is None:
            return
        self._free(handle)
        with self._state:
            self._freed = True
            self._state.notify_all()
