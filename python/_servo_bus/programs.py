"""The native programs a platform wheel carries (the bus tools beside their
library, the virtual bus and the wire tap), run as the console commands pip
makes for them and by ``python -m kovent`` / ``python -m dunmere``."""

from __future__ import annotations

import os
import subprocess
import sys
from typing import List, Optional

HERE = os.path.dirname(os.path.abspath(__file__))


def run(folder: str, name: str, argv: Optional[List[str]] = None) -> int:
    """Runs ``name`` from ``folder`` with ``argv`` (default: this process's
    arguments) and returns its exit status; on POSIX the program replaces
    this process, so that signals, the terminal and the status are its own."""
    arguments = sys.argv[1:] if argv is None else argv
    path = os.path.join(folder, name + (".exe" if os.name == "nt" else ""))
    if not os.path.isfile(path):
        sys.stderr.write("%s: this installation carries no %s program (%s); the platform "
                         "wheels do, where the program runs\n" % (name, name, path))
        return 127
    try:
        if os.name == "posix":
            os.execv(path, [name, *arguments])
        program = subprocess.Popen([name, *arguments], executable=path)
    except OSError as error:
        # Not executable, or built for another machine than this one.
        sys.stderr.write("%s: cannot run %s: %s\n" % (name, path, error.strerror or error))
        return 126
    with program:
        while True:
            try:
                return program.wait()
            except KeyboardInterrupt:
                # The console sent Ctrl+C to the program too: let it end as it does.
                continue


def servo_sim() -> int:
    return run(HERE, "servo-sim")


def servo_tap() -> int:
    return run(HERE, "servo-tap")
