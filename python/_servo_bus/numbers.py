"""Numbers written as text, read as the bus tools read them: a profile's
address, a saved file's row key, a field's value typed by a user, a number
in a workbench query. One rule for all of them, so that a text the
workbench takes is one the bus tools take, and means the same there.

Python's own ``int(text, 0)`` and ``float(text)`` would differ from the tools:
they take "1_0", " 1 ", "+1", "0b11", "0o17", "1e2" and digits of other
scripts, and ``int("010", 0)`` refuses what the tools read as 10.
"""

from __future__ import annotations

import re
from typing import Optional, Union

# Decimal digits, where leading zeros are still decimal ("010" is 10, never
# octal), or 0x and hex digits; ASCII only.
_WHOLE = re.compile(r"(?:0[xX][0-9A-Fa-f]+|[0-9]+)\Z", re.ASCII)
# A value in a field's unit: a minus, then a whole number as above, or
# decimal digits with a fraction after a point.
_VALUE = re.compile(r"-?(?:0[xX][0-9A-Fa-f]+|[0-9]+(?:\.[0-9]+)?)\Z", re.ASCII)


def whole(text: str, signed: bool = False) -> Optional[int]:
    """``text`` as a whole number ("42", "0x2A"; "-42" where ``signed``), or
    None for anything else."""
    negative = signed and text.startswith("-")
    digits = text[1:] if negative else text
    if not _WHOLE.match(digits):
        return None
    number = int(digits, 16) if digits[:2] in ("0x", "0X") else int(digits, 10)
    return -number if negative else number


def in_unit(text: str) -> Optional[Union[int, float]]:
    """``text`` as a value in a field's unit ("-45.5", "90", "0x2A"), or None
    for anything else: an int where it holds no point, else a float."""
    if not _VALUE.match(text):
        return None
    if "." in text:
        return float(text)
    return whole(text, signed=True)
