"""python -m kovent: the RS bus tool, rs-bus, that the platform wheels carry."""

import os
import sys

from _servo_bus.programs import run


def main() -> int:
    return run(os.path.dirname(os.path.abspath(__file__)), "rs-bus")


if __name__ == "__main__":
    sys.exit(main())
