#!/usr/bin/python3
"""Checks a manual page against its program's usage text.

    check_page_options.py --page PAGE.1 [--ignore OPTION]... -- PROGRAM --help

Every option the usage text names must be documented in the page's OPTIONS
section, and every option that section documents must be one the program
has: a page that falls behind the program, or still tells of an option the
program dropped, fails. The lists of rates the usage text gives must be in
the page as they are, and man must render the page at 80 columns without a
warning (a line it cannot break, a bad request).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys

# An option as written in prose: one or two dashes and a name, not the dash
# inside a word (set-id, 0x-prefixed), a range (0-254) or a path.
OPTION = re.compile(r"(?<![\w\-./\\])--?[A-Za-z][A-Za-z0-9-]*")
# Three numbers or more, comma-separated: a list of rates.
NUMBER_LIST = re.compile(r"\b\d+(?:,\d+){2,}\b")


def roff_text(roff):
    """The page's words as man shows them: its escaped dashes plain, its font
    changes gone."""
    text = re.sub(r"\\f[BIRP]|\\f\(..|\\&", "", roff)
    return text.replace("\\-", "-").replace("\\(en", "-")


def section(text, name):
    match = re.search(rf"^\.SH \"?{name}\"?\s*$(.*?)(?=^\.SH |\Z)", text, re.M | re.S)
    return match.group(1) if match else None


def render_warnings(page):
    """What man says, beside the page, when it renders it as a terminal shows it."""
    env = dict(os.environ, MANWIDTH="80", MANOPT="", LC_ALL="C.UTF-8")
    done = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                          env=env, timeout=60)
    return [line for line in done.stderr.splitlines() if line.strip()] or (
        [f"man exited with {done.returncode}"] if done.returncode else [])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--ignore", action="append", default=[],
                        help="an option-like word of the usage text that is no option")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()

    usage = subprocess.run(args.command, capture_output=True, text=True, timeout=60)
    if usage.returncode != 0:
        print(f"{' '.join(args.command)} exited with {usage.returncode}:\n{usage.stderr}")
        return 1
    with open(args.page, encoding="utf-8") as f:
        page = roff_text(f.read())
    options_section = section(page, "OPTIONS")
    if options_section is None:
        print(f"{args.page} has no OPTIONS section")
        return 1

    in_usage = set(OPTION.findall(usage.stdout)) - set(args.ignore)
    in_page = set(OPTION.findall(options_section))
    failures = []
    for option in sorted(in_usage - in_page):
        failures.append(f"{option}: in the usage text, not in the page's OPTIONS")
    for option in sorted(in_page - in_usage):
        failures.append(f"{option}: in the page's OPTIONS, not in the usage text")
    # The page may space a list out after its commas, where man breaks it.
    page_lists = re.sub(r",\s+(?=\d)", ",", page)
    for numbers in sorted(set(NUMBER_LIST.findall(usage.stdout))):
        if numbers not in page_lists:
            failures.append(f"the list {numbers} of the usage text is not in the page")
    if shutil.which("man"):
        failures += [f"man: {line}" for line in render_warnings(args.page)]
    else:
        print("man is missing (Debian: man-db): the page's rendering is not checked")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"{args.page}: {len(in_usage)} options, as the usage text has them")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
