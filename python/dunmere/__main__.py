"""python -m dunmere: the B3M bus tool, b3m-bus, that the platform wheels carry."""

import os
import sys

from _servo_bus.programs import run


def main() -> int:
    return run(os.path.dirname(os.path.abspath(__file__)), "b3m-bus")


if __name__ == "__main__":
    sys.exit(main())
