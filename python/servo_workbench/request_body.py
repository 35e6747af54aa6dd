"""A request's JSON body, read only as far as its framing allows: a
Content-Length of plain digits, no larger than the workbench takes, and JSON
nested no deeper than its calls need (Python's own parser would otherwise
recurse until it fails)."""

from __future__ import annotations

import json
import re
from typing import Any, BinaryIO, Dict

from .answer import Answer
from .arguments import BadRequest

LONGEST_BODY = 64 * 1024
DEEPEST = 32
_DIGITS = re.compile(r"[0-9]+")
_STRUCTURE = re.compile(rb'[\[\]{}"\\]')


def declared_length(headers: Any) -> int:
    """The body's length from the headers: 0 when there is none. Anything
    but one plain decimal length, or a body in chunks, is refused, so that
    the bytes after it are never read as another request."""
    if headers.get("Transfer-Encoding") is not None:
        raise Answer(501, {"error": "a body in chunks (Transfer-Encoding) is not taken: send "
                                    "it with a Content-Length"}, close=True)
    values = {value.strip(" \t") for value in headers.get_all("Content-Length") or ()}
    if not values:
        return 0
    if len(values) > 1:
        raise Answer(400, {"error": "the request has Content-Lengths that disagree"}, close=True)
    value = values.pop()
    if not _DIGITS.fullmatch(value):
        raise Answer(400, {"error": "Content-Length must be plain digits, not %r" % value},
                     close=True)
    if len(value) > 12 or int(value) > LONGEST_BODY:
        raise Answer(413, {"error": "a request body may hold at most %d bytes" % LONGEST_BODY},
                     close=True)
    return int(value)


def nesting(raw: bytes) -> int:
    """How deeply the arrays and objects of a JSON text nest, brackets
    inside strings not counted."""
    depth = deepest = 0
    in_string = False
    escaped = -1  # where the byte after a backslash in a string is
    for found in _STRUCTURE.finditer(raw):
        at, mark = found.start(), found.group()
        if at == escaped:
            continue
        if in_string:
            if mark == b"\\":
                escaped = at + 1
            elif mark == b'"':
                in_string = False
        elif mark == b'"':
            in_string = True
        elif mark in (b"[", b"{"):
            depth += 1
            deepest = max(deepest, depth)
        elif mark in (b"]", b"}"):
            depth -= 1
    return deepest


def read_json(headers: Any, rfile: BinaryIO) -> Dict[str, Any]:
    size = declared_length(headers)
    raw = rfile.read(size) if size else b"{}"
    if len(raw) < size:
        raise Answer(400, {"error": "the body ended after %d of its %d bytes" % (len(raw), size)},
                     close=True)
    if nesting(raw) > DEEPEST:
        raise Answer(400, {"error": "the body nests deeper than %d levels" % DEEPEST})
    try:
        body = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        raise BadRequest("the body is not JSON") from None
    if not isinstance(body, dict):
        raise BadRequest("the body must be a JSON object")
    return body
