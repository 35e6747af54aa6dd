"""One check of a guest's plan as a test: shows what the check printed in
the guest, and fails with it, or with the guest's console when the check
never finished. Exit status 77 (skipped) for a check that skipped itself.

    check_result.py RESULTS NAME [--rates-of DEVICE]
    check_result.py RESULTS finished

--rates-of also shows the rates that reached that line's virtual bus, from
its trace ("line set to N baud").
"""

import argparse
import os
import sys

import console


def show_rates(results, device):
    """The rates the host side of the guest's `device` was set to, in order,
    from its virtual bus's trace ("line set to N baud")."""
    with open(os.path.join(results, "lines")) as f:
        names = dict(line.split() for line in f)
    trace = os.path.join(results, f"sim-{names[device]}.trace")
    if os.path.exists(trace):
        with open(trace) as f:
            rates = [line.split("line set to ")[1].split()[0] for line in f
                     if "line set to " in line]
        print(f"the rates that reached the virtual bus behind {device}, as they changed: "
              + ", ".join(rates))


def finished(results):
    """Whether the guest ran its whole plan and powered off within its bound."""
    end, seconds = "did not start", "0"
    if os.path.exists(os.path.join(results, "end")):
        with open(os.path.join(results, "end")) as f:
            end, seconds = (f.read().split("\n") + ["", ""])[:2]
    if end == "done":
        print(f"The guest ran its plan and powered off after {seconds} s.")
        return 0
    print(f"The guest: {end} (after {seconds} s). The end of its console:")
    print(console.tail(results))
    return 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("name")
    parser.add_argument("--rates-of")
    args = parser.parse_args()

    if args.name == "finished":
        return finished(args.results)
    path = lambda suffix: os.path.join(args.results, args.name + suffix)
    if os.path.exists(path(".log")):
        with open(path(".log")) as f:
            print(f.read(), end="")
    if args.rates_of:
        show_rates(args.results, args.rates_of)
    if not os.path.exists(path(".status")):
        end = "unknown"
        if os.path.exists(os.path.join(args.results, "end")):
            with open(os.path.join(args.results, "end")) as f:
                end = f.readline().strip()
        print(f"The check {args.name} did not finish in the guest (the guest: {end}). "
              "The end of its console:")
        print(console.tail(args.results))
        return 1
    with open(path(".status")) as f:
        status = int(f.read().strip())
    if status == 77:
        print(f"SKIPPED: {args.name}")
        return 77
    if status != 0:
        print(f"The check {args.name} failed in the guest (exit status {status}).")
    return 0 if status == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
