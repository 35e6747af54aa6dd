"""The page's files, served only from the package's own static folder: a
path that leads out of it (``..``, an absolute path, a link pointing out) or
names a kind of file the page does not have is not found."""

from __future__ import annotations

import os
from typing import Optional, Tuple
from urllib.parse import unquote

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "static")
TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".css": "text/css; charset=utf-8", ".png": "image/png", ".svg": "image/svg+xml",
         ".txt": "text/plain; charset=utf-8"}


def find(path: str) -> Optional[Tuple[str, str]]:
    """The file for a request path below /static/ ("app.js"), and its
    content type; None when there is no such file in the folder."""
    name = unquote(path)
    if not name or "\0" in name or "\\" in name or name.startswith("/"):
        return None
    parts = name.split("/")
    if any(part in ("", ".", "..") for part in parts):
        return None
    kind = TYPES.get(os.path.splitext(name)[1].lower())
    if kind is None:
        return None
    root = os.path.realpath(FOLDER)
    full = os.path.realpath(os.path.join(root, *parts))
    if os.path.commonpath([root, full]) != root or not os.path.isfile(full):
        return None
    return full, kind
