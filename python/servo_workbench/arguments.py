"""The checks every value from a request goes through before it reaches the
line: a value out of range or of the wrong kind is a BadRequest, which the
server answers with 400 and these words."""

from __future__ import annotations

import re
from typing import Any, List, Mapping, Optional

import dunmere
import kovent
from _servo_bus import numbers

PROTOCOLS = ("rs", "b3m")
LOWEST_RATE = 1200
HIGHEST_RATE = 4_000_000
# Each family's rates, as the bus tools have them: the one its servos come
# set to, the usual few, and every rate such a servo can be set to.
RATES = {name: {"default": module.RATES.default, "common": list(module.RATES.common),
                "all": list(module.RATES.all)}
         for name, module in (("rs", kovent), ("b3m", dunmere))}
MEMORY_SIZE = 256
# One past the last address a write may touch, by protocol: a B3M write
# packet cannot reach beyond 247.
WRITE_END = {"rs": MEMORY_SIZE, "b3m": 247}

# A number written as text is read as the bus tools read it (ASCII digits,
# or 0x and hex digits, with a minus for a signed value), up to a length
# that no range here needs more of.
_LONGEST_WHOLE = 22
_DECIMAL = re.compile(r"-?[0-9]{1,20}(?:\.[0-9]{1,20})?")


class BadRequest(ValueError):
    """Input the workbench will not act on."""


def _present(body: Mapping[str, Any], name: str) -> Any:
    if name not in body:
        raise BadRequest("%s is missing" % name)
    return body[name]


def integer(body: Mapping[str, Any], name: str, low: int, high: int, default: Any = None) -> int:
    """``body[name]`` as a whole number from ``low`` to ``high``. Numbers
    written as text ("0x30", "48"), as a query string gives them, are read too."""
    if name not in body and default is not None:
        return default
    value = _present(body, name)
    if isinstance(value, str):
        number = numbers.whole(value, signed=True) if len(value) <= _LONGEST_WHOLE else None
        if number is None:
            raise BadRequest("%s must be a number, not %r" % (name, value))
        value = number
    if isinstance(value, bool) or not isinstance(value, int):
        raise BadRequest("%s must be a whole number, not %r" % (name, value))
    if not low <= value <= high:
        raise BadRequest("%s must be from %d to %d, not %d" % (name, low, high, value))
    return value


def number(body: Mapping[str, Any], name: str, low: float, high: float) -> float:
    value = _present(body, name)
    if isinstance(value, str):
        if not _DECIMAL.fullmatch(value):
            raise BadRequest("%s must be a number, not %r" % (name, value))
        value = float(value)
    if isinstance(value, bool) or not isinstance(value, (int, float)) or value != value:
        raise BadRequest("%s must be a number, not %r" % (name, value))
    if not low <= value <= high:
        raise BadRequest("%s must be from %g to %g, not %g" % (name, low, high, value))
    return float(value)


def flag(body: Mapping[str, Any], name: str, default: bool = False) -> bool:
    value = body.get(name, default)
    if isinstance(value, str) and value in ("true", "false", "1", "0"):
        return value in ("true", "1")
    if not isinstance(value, bool):
        raise BadRequest("%s must be true or false, not %r" % (name, value))
    return value


def servo_id(body: Mapping[str, Any], name: str = "id") -> int:
    # 255 is the broadcast ID, which every servo obeys and none answers: a
    # workbench write names one servo, and a read from it gets no reply.
    return integer(body, name, 0, 254)


def address(body: Mapping[str, Any], name: str = "address") -> int:
    return integer(body, name, 0, MEMORY_SIZE - 1)


def write_span(address: int, length: int, protocol: str) -> None:
    """Refuses a write that would run past the last address the protocol's
    servo takes, before anything is sent: a servo given such a packet keeps
    the bytes that fit and drops the rest, which is half a write."""
    end = WRITE_END.get(protocol, MEMORY_SIZE)
    if address + length <= end:
        return
    if length > end:
        raise BadRequest("a %d-byte write does not fit: at most %d bytes, from 0x00 to 0x%02X"
                         % (length, end, end - 1))
    raise BadRequest("a %d-byte write may start at 0x00 to 0x%02X (its last byte at 0x%02X at "
                     "most), not at 0x%02X" % (length, end - length, end - 1, address))


def rate(body: Mapping[str, Any], name: str = "rate", default: Any = None) -> int:
    return integer(body, name, LOWEST_RATE, HIGHEST_RATE, default)


def default_rate(protocol: str) -> int:
    """The rate a servo of the protocol's family comes set to."""
    return RATES[protocol]["default"]


def protocol(body: Mapping[str, Any]) -> str:
    value = _present(body, "protocol")
    if value not in PROTOCOLS:
        raise BadRequest("protocol must be one of %s, not %r" % (", ".join(PROTOCOLS), value))
    return value


def text(body: Mapping[str, Any], name: str, longest: int = 4096) -> str:
    value = _present(body, name)
    if not isinstance(value, str) or not value or len(value) > longest or "\0" in value:
        raise BadRequest("%s must be a non-empty text of at most %d characters" % (name, longest))
    return value


def byte_list(body: Mapping[str, Any], name: str, longest: int) -> bytes:
    value = _present(body, name)
    if not isinstance(value, list) or not 1 <= len(value) <= longest:
        raise BadRequest("%s must be a list of 1 to %d bytes" % (name, longest))
    for item in value:
        if isinstance(item, bool) or not isinstance(item, int) or not 0 <= item <= 255:
            raise BadRequest("%s must hold numbers from 0 to 255, not %r" % (name, item))
    return bytes(value)


def rate_list(body: Mapping[str, Any], name: str = "rates",
              protocol: Optional[str] = None) -> List[int]:
    """The rates to scan: a list of rates, or text as a user writes it
    ("common", "all", "115200, 1000000"), by the protocol's family."""
    value = _present(body, name)
    if isinstance(value, str):
        family = (dunmere if protocol == "b3m" else kovent).RATES
        try:
            value = family.parse(value)
        except ValueError as error:
            raise BadRequest("%s: %s" % (name, error)) from None
    if not isinstance(value, list) or not 1 <= len(value) <= 16:
        raise BadRequest("%s must be a list of 1 to 16 rates, \"common\" or \"all\"" % name)
    return [rate({name: item}, name) for item in value]
