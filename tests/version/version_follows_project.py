"""A release changes the version in project(... VERSION ...) and nowhere else
by hand. On a copy of the tree with another version there:

1. the configure step stops and names every committed file that still states
   the old version (each found here by looking for it, not from the
   configure step's own list);
2. cmake -P cmake/ServoVersionFiles.cmake brings those files along, after
   which no file but the release history states the old version;
3. a light build (no cross builds, no tests) then configures, and what it
   delivers states the new version: the library's file name and SONAME, the
   bus tool's --version, its manual page, the pkg-config and CMake package
   files, the Debian packages' names, and the Python package's metadata and
   __version__.

    version_follows_project.py --source DIR --work DIR --cmake CMAKE --python PYTHON
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

# Files that keep the old version on purpose: the release notes are its
# history (a release adds an entry above the last).
HISTORY = {"CHANGELOG.md"}
# Folders of the tree that are no part of its source.
NOT_SOURCE = {".git", "build"}


class Checks:
    def __init__(self):
        self.failures = []

    def check(self, ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            self.failures.append(what)
        return ok


def run(command, **kwargs):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          **kwargs)


def source_files(source):
    """The tree's files, relative: git's list where it is a checkout (tracked
    and new, not ignored), else every file outside the build folders."""
    listed = run(["git", "-C", source, "ls-files", "-z", "--cached", "--others",
                  "--exclude-standard"])
    if listed.returncode == 0:
        return sorted({name for name in listed.stdout.split("\0")
                       if name and os.path.lexists(source / name)})
    found = []
    for root, folders, files in os.walk(source):
        folders[:] = [f for f in folders if f not in NOT_SOURCE]
        found += [os.path.relpath(os.path.join(root, f), source) for f in files]
    return sorted(found)


def copy_tree(source, files, into):
    for name in files:
        target = into / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / name, target, follow_symlinks=False)


def stating(tree, files, version):
    """The files whose text states `version` as a whole number triple."""
    pattern = re.compile(r"(?<![0-9.])%s(?![0-9]|\.[0-9])" % re.escape(version))
    out = set()
    for name in files:
        path = tree / name
        if path.is_symlink() or not path.is_file():
            continue
        try:
            text = path.read_text(encoding="utf-8")
        except UnicodeDecodeError:
            continue
        if pattern.search(text):
            out.add(name)
    return out


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--source", required=True, type=Path)
    p.add_argument("--work", required=True, type=Path)
    p.add_argument("--cmake", required=True)
    p.add_argument("--python", required=True,
                   help="an interpreter with pip, setuptools and wheel, which builds the wheel")
    p.add_argument("--jobs", default="2")
    args = p.parse_args()
    c = Checks()

    if args.work.exists():
        shutil.rmtree(args.work)
    tree = args.work / "tree"
    files = source_files(args.source.resolve())
    copy_tree(args.source.resolve(), files, tree)

    top = tree / "CMakeLists.txt"
    text = top.read_text(encoding="utf-8")
    found = re.search(r"^project\(\S+ VERSION (\d+)\.(\d+)\.(\d+)((?:\.\d+)?)", text, re.M)
    if not c.check(found is not None, "CMakeLists.txt's project() gives a version"):
        return 1
    major, minor, patch = (int(n) for n in found.group(1, 2, 3))
    old = "%d.%d.%d" % (major, minor, patch)
    # Every number changes, each to a value of its own, so a deliverable that
    # takes a part from elsewhere, or one part for another, shows.
    new_major = major + 2
    new = "%d.%d.%d" % (new_major, minor + 5, patch + 7)
    full_new = new + found.group(4)
    top.write_text(text[:found.start(1)] + full_new + text[found.end(4):], encoding="utf-8")
    print("project(VERSION) %s -> %s" % (old, full_new))

    committed = stating(tree, files, old) - HISTORY - {"CMakeLists.txt"}
    build = args.work / "build"
    dist = args.work / "dist"
    configure = [args.cmake, "-S", tree, "-B", build, "-G", "Ninja", "-DBUILD_TESTING=OFF",
                 "-DSERVO_CROSS_WINDOWS=OFF", "-DSERVO_CROSS_AARCH64=OFF",
                 "-DSERVO_DIST_DIR=%s" % dist]

    # 1. The configure step names each file that states the old version.
    first = run(configure)
    said = first.stdout + first.stderr
    c.check(first.returncode != 0, "the configure step stops while files state %s" % old)
    for name in sorted(committed):
        c.check(name + ":" in said, "it names %s" % name)
    if c.failures:
        print(said)

    # 2. The script brings them along, and leaves the release history alone.
    brought = run([args.cmake, "-P", tree / "cmake" / "ServoVersionFiles.cmake"], cwd=tree)
    c.check(brought.returncode == 0, "cmake -P cmake/ServoVersionFiles.cmake runs: %s"
            % brought.stderr.strip())
    left = stating(tree, files, old) - HISTORY
    c.check(not left, "no file but the release history states %s after it: %s"
            % (old, sorted(left)))
    # The release notes gain the new release's entry, as a release adds it.
    notes = tree / "CHANGELOG.md"
    notes.write_text(re.sub(r"^## ", "## %s - 2030-01-01\n\n- A release.\n\n## " % new,
                            notes.read_text(encoding="utf-8"), count=1, flags=re.M),
                     encoding="utf-8")

    # 3. The light build configures and delivers the new version.
    second = run(configure)
    if not c.check(second.returncode == 0, "the configure step passes once they agree"):
        print(second.stdout + second.stderr)
        return 1
    built = run([args.cmake, "--build", build, "-j", args.jobs, "--target", "kovent", "rs-bus",
                 "man_rs-bus"])
    if not c.check(built.returncode == 0, "the library, a tool and a manual page build"):
        print(built.stdout[-4000:] + built.stderr[-4000:])
        return 1

    library = dist / ("libkovent.so." + new)
    c.check(library.is_file(), "the library is %s" % library.name)
    c.check(os.readlink(dist / ("libkovent.so.%d" % new_major)) == library.name,
            "its SONAME link is libkovent.so.%d" % new_major)
    dynamic = run(["readelf", "-d", library]).stdout
    c.check("[libkovent.so.%d]" % new_major in dynamic, "its SONAME is libkovent.so.%d" % new_major)

    tool = run([dist / "rs-bus", "--version"]).stdout.strip()
    c.check(tool == "rs-bus " + new, "rs-bus --version says %r" % tool)

    page = (dist / "man" / "rs-bus.1").read_text(encoding="utf-8")
    c.check('"servo-bus %s"' % new in page, "the manual page's header names servo-bus %s" % new)

    pc = (build / "kovent" / "kovent.pc").read_text(encoding="utf-8")
    c.check("\nVersion: %s\n" % new in pc, "kovent.pc says Version: %s" % new)
    package = (build / "kovent" / "kovent-config-version.cmake").read_text(encoding="utf-8")
    c.check('set(PACKAGE_VERSION "%s")' % full_new in package,
            "the CMake package's version file says %s" % full_new)

    targets = run(["ninja", "-C", build, "-t", "targets", "all"]).stdout
    debs = sorted(set(re.findall(r"[\w.+-]+_%s_amd64\.deb" % re.escape(new), targets)))
    c.check(len(debs) >= 3, "the Debian packages are named for %s: %s" % (new, debs))
    c.check(not re.search(r"_%s_amd64\.deb" % re.escape(old), targets),
            "no Debian package is named for %s" % old)

    # The Python package: the metadata of a wheel built from the copy, with
    # the library just built (the other programs carry the version as above),
    # and the modules' __version__.
    wheels = args.work / "wheels"
    wheel = run([args.python, tree / "python" / "build_wheel.py", "--platform", "linux_x86_64",
                 "--out", wheels, "--library", "kovent/libkovent.so=%s" % library])
    if c.check(wheel.returncode == 0, "a wheel builds from the copy: %s" % wheel.stderr.strip()):
        made = sorted(wheels.glob("*.whl"))
        names = [w.name for w in made]
        c.check(len(names) == 1 and names[0].startswith("servo_bus-%s-py3-none-" % new),
                "the wheel is servo_bus-%s-...: %s" % (new, names))
        if made:
            with zipfile.ZipFile(made[0]) as archive:
                metadata = archive.read("servo_bus-%s.dist-info/METADATA" % new).decode()
            c.check("\nVersion: %s\n" % new in metadata, "its metadata says Version: %s" % new)
    versions = run([args.python, "-c", "import kovent, dunmere, servo_workbench; "
                    "print(kovent.__version__, dunmere.__version__, servo_workbench.__version__)"],
                   env=dict(os.environ, PYTHONPATH=str(tree / "python"),
                            PYTHONDONTWRITEBYTECODE="1"))
    c.check(versions.stdout.split() == [new] * 3,
            "kovent, dunmere and servo_workbench give __version__ %s: %s"
            % (new, versions.stdout.strip() or versions.stderr.strip()))

    print("%d failed" % len(c.failures))
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
