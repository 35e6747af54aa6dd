"""The guest's console, cut into results: between "@@vm begin NAME" and
"@@vm end NAME STATUS" is what check NAME printed, which goes to NAME.log,
and its exit status to NAME.status. How the guest ended goes to "end"."""

import os
import re

BEGIN = re.compile(r"^@@vm begin (\S+)$")
END = re.compile(r"^@@vm end (\S+) (\d+)$")


def lines(results):
    with open(os.path.join(results, "console.log"), "rb") as f:
        text = f.read().decode(errors="replace")
    return [line.rstrip("\r") for line in text.split("\n")]


def split(results, end, seconds):
    with open(os.path.join(results, "end"), "w") as f:
        f.write(f"{end}\n{seconds:.1f}\n")
    if not os.path.exists(os.path.join(results, "console.log")):
        return
    current, body = None, []
    for line in lines(results):
        begin, finish = BEGIN.match(line), END.match(line)
        if begin:
            current, body = begin.group(1), []
        elif finish and finish.group(1) == current:
            with open(os.path.join(results, current + ".log"), "w") as f:
                f.write("\n".join(body) + "\n")
            with open(os.path.join(results, current + ".status"), "w") as f:
                f.write(finish.group(2) + "\n")
            current = None
        elif current is not None:
            body.append(line)
    # A check that never ended (the guest hung or died inside it) keeps what
    # it printed, for its test to show.
    if current is not None:
        with open(os.path.join(results, current + ".log"), "w") as f:
            f.write("\n".join(body) + "\n")


def tail(results, count=60):
    path = os.path.join(results, "console.log")
    if not os.path.exists(path):
        return "(no console output)"
    return "\n".join(lines(results)[-count:])
