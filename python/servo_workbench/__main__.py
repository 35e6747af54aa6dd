"""python -m servo_workbench: serves the workbench and prints the address to open."""

from __future__ import annotations

import argparse
import os
import sys

from . import arguments
from .access import is_loopback
from .server import Server


def program_name() -> str:
    """How the user started it: the installed command, or the module."""
    command = os.path.basename(sys.argv[0])
    return "servo-workbench" if command.startswith("servo-workbench") else "python -m servo_workbench"


def main(argv=None) -> int:
    parser = argparse.ArgumentParser(
        prog=program_name(),
        description="A servo workbench in the browser: find servos, read and change their "
                    "memory, plot their values.")
    parser.add_argument("--port", metavar="DEVICE", help="a serial port to open at start")
    parser.add_argument("--protocol", choices=arguments.PROTOCOLS, default="rs",
                        help="its protocol (default rs)")
    parser.add_argument("--rate", type=int,
                        help="its rate (default the protocol's: RS %d, B3M %d)"
                             % (arguments.default_rate("rs"), arguments.default_rate("b3m")))
    parser.add_argument("--listen", metavar="ADDRESS", default="127.0.0.1",
                        help="the address to listen on (default 127.0.0.1, this machine only); "
                             "any other, such as 0.0.0.0, lets other machines in, and then "
                             "every request needs the printed token")
    parser.add_argument("--http-port", type=int, default=8750,
                        help="the HTTP port (default 8750; 0 picks a free one)")
    parser.add_argument("--verbose", action="store_true", help="log every HTTP request")
    options = parser.parse_args(argv)
    try:
        server = Server(options.listen, options.http_port, verbose=options.verbose)
    except OSError as error:
        print("servo-workbench: cannot listen on %s port %d: %s"
              % (options.listen, options.http_port, error.strerror or error), file=sys.stderr)
        return 1
    if options.port:
        try:
            rate = arguments.rate({"rate": options.rate} if options.rate is not None else {},
                                  default=arguments.default_rate(options.protocol))
            server.workbench.bus.open(options.port, options.protocol, rate)
        except Exception as error:  # shown, and the page can open another
            print("servo-workbench: %s" % error, file=sys.stderr)
    if not is_loopback(options.listen):
        print("servo-workbench: listening beyond this machine on %s: every request needs "
              "the token below" % options.listen, file=sys.stderr)
    print("servo-workbench: open %s" % server.url, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
