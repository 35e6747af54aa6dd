"""An answer other than 200 that a request gets, with its JSON body: raised
wherever the workbench decides it, sent by the server."""

from __future__ import annotations

from typing import Any, Dict


class Answer(Exception):
    def __init__(self, status: int, body: Dict[str, Any], close: bool = False) -> None:
        super().__init__(body.get("error", ""))
        self.status = status
        self.body = body
        # The request's body was not read: the connection cannot carry
        # another request after this answer.
        self.close = close
