"""Who may use the workbench: the checks every request passes, on its
headers alone, before it is served.

A workbench can move motors, so it guards itself as a notebook server does.
It listens on loopback unless told otherwise. It always has a random token,
printed in the address to open. Every API call, a read as much as a write,
carries it in the X-Workbench-Token header, which a page of another origin
cannot set: a page on another port of this machine is another origin, but
the same site, so the cookie is no proof there. The page's own files need
no token on loopback; listening on another address they need it too
(header, ``?token=`` or the cookie the page gets with it). A request that a
browser marks as coming from another origin is refused, and on loopback so
is a Host that is not a loopback name, which is what a page reaching it
through a rebound DNS name sends.
"""

from __future__ import annotations

import hmac
import ipaddress
import secrets
from http.cookies import SimpleCookie
from typing import Mapping, Optional, Tuple
from urllib.parse import urlsplit

TOKEN_HEADER = "X-Workbench-Token"
COOKIE = "servo_workbench_token"
LOOPBACK_NAMES = ("localhost", "127.0.0.1", "::1")
# What a browser says of a request's origin that proves it is the page's
# own: the same origin, or the user's own doing (an address typed, a
# bookmark). "same-site" is a page on another port of this machine.
OWN_ORIGIN = ("same-origin", "none")


def is_loopback(host: str) -> bool:
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


class Refused(Exception):
    def __init__(self, status: int, message: str) -> None:
        super().__init__(message)
        self.status = status


def _host_name(host_header: str) -> str:
    # "127.0.0.1:8750", "[::1]:8750", "localhost"
    if host_header.startswith("["):
        return host_header[1:].split("]", 1)[0]
    return host_header.rsplit(":", 1)[0] if host_header.count(":") == 1 else host_header


class Access:
    def __init__(self, host: str, token: Optional[str] = None) -> None:
        self.loopback = is_loopback(host)
        self.token = token or secrets.token_urlsafe(24)

    def _matches(self, offered: Optional[str]) -> bool:
        return offered is not None and hmac.compare_digest(offered.encode("utf-8", "replace"),
                                                           self.token.encode("utf-8"))

    def cookie_token(self, headers: Mapping[str, str]) -> Optional[str]:
        raw = headers.get("Cookie")
        if not raw:
            return None
        try:
            morsel = SimpleCookie(raw).get(COOKIE)
        except Exception:
            return None
        return morsel.value if morsel is not None else None

    def check(self, path: str, headers: Mapping[str, str],
              query_token: Optional[str]) -> bool:
        """Raises Refused, or returns whether the request proved the token
        (so that the answer may set the cookie)."""
        host = headers.get("Host") or ""
        if self.loopback and _host_name(host).lower() not in LOOPBACK_NAMES:
            raise Refused(403, "refused: the Host %r is not this machine's loopback name "
                               "(open the address the workbench printed)" % host)
        origin = headers.get("Origin")
        if origin is not None and origin != "null":
            parts = urlsplit(origin)
            if parts.scheme != "http" or parts.netloc.lower() != host.lower():
                raise Refused(403, "refused: a request from another origin (%s)" % origin)
        elif origin == "null":
            raise Refused(403, "refused: a request from an opaque origin")
        site = headers.get("Sec-Fetch-Site")
        site = site.strip().lower() if site is not None else None
        header_token = headers.get(TOKEN_HEADER)
        if path.startswith("/api/"):
            if site is not None and site not in OWN_ORIGIN:
                raise Refused(403, "refused: a request from another origin (Sec-Fetch-Site: %s)"
                                   % site)
            # Only the header counts here: a form or a link of another
            # origin can carry a query or ride on the cookie, never a header.
            if not self._matches(header_token):
                raise Refused(401, "refused: this request needs the workbench's token in the "
                                   "%s header (open the address the workbench printed)"
                                   % TOKEN_HEADER)
            return True
        if site == "cross-site":
            raise Refused(403, "refused: a cross-site request")
        proved = (self._matches(header_token) or self._matches(query_token)
                  or self._matches(self.cookie_token(headers)))
        if not self.loopback and not proved:
            raise Refused(401, "refused: this workbench listens beyond this machine and needs "
                               "its token: open the address it printed, with ?token=")
        return proved

    def cookie_header(self) -> Tuple[str, str]:
        return ("Set-Cookie", "%s=%s; Path=/; HttpOnly; SameSite=Strict" % (COOKIE, self.token))
