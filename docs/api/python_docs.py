#!/usr/bin/python3
"""Renders the Python package's API (its docstrings) as HTML with pydoc.

    python_docs.py --source PYTHON_DIR --out DIR --version X.Y.Z

One page per module, as pydoc writes them (the links between them work in
the folder), and an index.html that lists the packages. The modules are
imported from the source folder; none of them opens a port on import.
"""
import argparse
import html
import os
import pkgutil
import pydoc
import sys

PACKAGES = ["kovent", "dunmere", "servo_workbench"]


def modules(source):
    for package in PACKAGES:
        yield package
        for info in pkgutil.walk_packages([os.path.join(source, package)], package + "."):
            yield info.name


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--source", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--version", required=True)
    args = p.parse_args()
    source = os.path.abspath(args.source)
    sys.path.insert(0, source)
    os.makedirs(args.out, exist_ok=True)
    os.chdir(args.out)
    names = list(modules(source))
    for name in names:
        module = pydoc.safeimport(name)
        if module is None:
            sys.exit(f"cannot import {name}")
        with open(f"{name}.html", "w", encoding="utf-8") as f:
            f.write(pydoc.html.page(pydoc.describe(module), pydoc.html.document(module, name)))
    items = "\n".join(f'<li><a href="{html.escape(n)}.html">{html.escape(n)}</a></li>' for n in names)
    with open("index.html", "w", encoding="utf-8") as f:
        f.write(f"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>servo-bus {args.version}: "
                f"Python API</title></head><body><h1>servo-bus {args.version}: the Python "
                f"package</h1><ul>\n{items}\n</ul></body></html>\n")
    print(f"{len(names)} modules documented in {os.getcwd()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
