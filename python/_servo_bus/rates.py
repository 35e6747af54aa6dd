"""Each servo family's line rates: the rate a servo of the family comes set
to, the few most buses run at ("common"), and every rate such a servo can be
set to ("all").

A copy of protocols/line_rates.h, which the bus tools are built from; the
package loads a built library and has no header to read, so
tests/python/test_rates.py holds this copy to that file. The workbench takes
its rates from here.
"""

from __future__ import annotations

from dataclasses import dataclass
from typing import Iterable, List, Sequence, Tuple, Union


@dataclass(frozen=True)
class LineRates:
    """One family's rates, each list in rising order."""

    family: str
    default: int
    common: Tuple[int, ...]
    all: Tuple[int, ...]

    def parse(self, rates: Union[str, int, Sequence[Union[int, str]]]) -> List[int]:
        """The rates asked for, each once, in the order first given:
        ``"common"``, ``"all"``, one rate, or a list of them as text
        (``"9600,115200"``) or as a list or tuple. Raises ValueError, naming what is
        taken, for anything else."""
        if isinstance(rates, str):
            words = rates.strip().lower()
            if words == "common":
                return list(self.common)
            if words == "all":
                return list(self.all)
            parts: Iterable[Union[int, str]] = [part.strip() for part in words.split(",")]
        elif isinstance(rates, int) and not isinstance(rates, bool):
            parts = [rates]
        elif isinstance(rates, (list, tuple)):
            parts = rates
        else:
            raise ValueError(_WANTED % self.family + ", not %r" % (rates,))
        chosen: List[int] = []
        for part in parts:
            rate = _rate(part, self.family)
            if rate not in chosen:
                chosen.append(rate)
        if not chosen:
            raise ValueError(_WANTED % self.family)
        return chosen


_WANTED = ("rates are whole numbers of baud such as 115200 or 9600,115200, or \"common\" "
           "(the usual %s rates) or \"all\"")
_HIGHEST = 2**31 - 1


def _rate(part: Union[int, str], family: str) -> int:
    if isinstance(part, bool):
        raise ValueError(_WANTED % family + ", not %r" % part)
    if isinstance(part, int):
        rate = part
    elif isinstance(part, str) and part.isdigit() and part.isascii():
        rate = int(part)
    else:
        raise ValueError(_WANTED % family + ", not %r" % (part,))
    if not 1 <= rate <= _HIGHEST:
        raise ValueError("a rate is from 1 to %d baud, not %d" % (_HIGHEST, rate))
    return rate


RS = LineRates(
    family="RS", default=115200,
    common=(9600, 19200, 38400, 57600, 115200, 230400, 460800, 1000000),
    all=(9600, 14400, 19200, 28800, 38400, 57600, 76800, 115200, 153600, 230400, 460800,
         1000000))

B3M = LineRates(
    family="B3M", default=1500000,
    common=(115200, 1000000, 1250000, 1500000, 2000000, 3000000),
    all=(115200, 625000, 1000000, 1250000, 1500000, 2000000, 3000000))

# By the name the tools take with --protocol.
BY_PROTOCOL = {"rs": RS, "b3m": B3M}
