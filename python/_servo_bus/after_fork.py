"""What a child made by fork() starts afresh.

fork() copies every lock as it stood: one that another thread of the parent
held at that moment stays held in the child, where that thread does not
exist, and the child's first wait on it never ends. So the package's locks,
and the counts of calls a gate keeps, are made anew in the child. Its ports
stay its parent's: the library refuses every line call on them at once,
and so does the package, with words that say why.
"""

from __future__ import annotations

import os
import weakref

_renewed: "weakref.WeakSet[object]" = weakref.WeakSet()


def renew_in_child(owner: object) -> None:
    """``owner._renew_after_fork()`` runs in every child made by fork()
    while ``owner`` lives."""
    _renewed.add(owner)


def _after_fork_in_child() -> None:
    for owner in list(_renewed):
        owner._renew_after_fork()  # type: ignore[attr-defined]


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_after_fork_in_child)
