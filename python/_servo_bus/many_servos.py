"""Reading one value from many servos: each servo's result or its error, so
that one dead servo costs a control loop only the timeout the caller allows,
and never the others' values."""

from __future__ import annotations

from typing import Callable, Dict, Iterable, List, TypeVar, Union

from .status import ServoError, StatusFlag

T = TypeVar("T")

# A failure with one of these bits is the port's or the call's, not the
# servo's: the servos after it would fail the same way.
_NOT_THE_SERVOS = StatusFlag.NullHandle | StatusFlag.PortError


def ids_of(ids: Iterable[int]) -> List[int]:
    if isinstance(ids, (str, bytes)):
        raise TypeError("ids must be servo IDs, such as [1, 2, 3], not %s" % type(ids).__name__)
    listed = list(ids)
    if len(set(listed)) != len(listed):
        raise ValueError("each servo ID once: %s" % listed)
    return listed


def each(ids: List[int], read: Callable[[int], T]) -> Dict[int, Union[T, ServoError]]:
    """``read`` of each ID in order: its value, or the ServoError it raised.
    An error of the port itself (it failed, or was closed) is raised at
    once."""
    results: Dict[int, Union[T, ServoError]] = {}
    for servo in ids:
        try:
            results[servo] = read(servo)
        except ServoError as error:
            if error.status & _NOT_THE_SERVOS or error.status == 0:
                raise
            results[servo] = error
    return results
