#!/usr/bin/python3
"""Builds the Debian packages of one architecture from an installed build tree.

    build_debs.py --tree BUILD_TREE --arch amd64|arm64 --version X.Y.Z
                  --source SOURCE_DIR --out DIR

Each package is one install component (or a few) of the tree, installed with
`cmake --install --component ... --strip` under /usr into its own folder, given
its copyright, changelog and control files, and packed with dpkg-deb. The
dependencies on other packages are what dpkg-shlibdeps finds in the ELF
files: for arm64 it runs under dpkg-architecture's arm64 host settings and
reads the cross toolchain's arm64 C and C++ runtimes, whose shlibs files name
the packages an arm64 machine has them in (libc6, libstdc++6, libgcc-s1).
"""
import argparse
import gzip
import hashlib
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

MAINTAINER = "servo-bus developers <servo-bus@users.noreply.invalid>"

# Each library gives a runtime package named by its SONAME and a development
# package; the tools share one package.
LIBRARIES = {
    "kovent": "RS-series command servos",
    "dunmere": "B3M-series servos",
}
SONAME_MAJOR = "1"


def packages(libraries):
    out = []
    for name in libraries:
        what = LIBRARIES[name]
        runtime = f"lib{name}{SONAME_MAJOR}"
        out.append({
            "Package": runtime,
            "Section": "libs",
            "components": [f"{name}_runtime"],
            "Description": f"{name}: drives {what} on a serial line (shared library)\n"
                           f" A C-callable library through which a host program reads and\n"
                           f" writes the memory of {what} on one serial line.\n"
                           f" .\n This package holds the shared library lib{name}.so.{SONAME_MAJOR}.",
            "shlibs": f"lib{name} {SONAME_MAJOR} {runtime} (>= @VERSION@)\n",
        })
        out.append({
            "Package": f"lib{name}-dev",
            "Section": "libdevel",
            "components": [f"{name}_development"],
            "Depends": f"{runtime} (= @VERSION@)",
            "Description": f"{name}: drives {what} on a serial line (development files)\n"
                           f" A C-callable library through which a host program reads and\n"
                           f" writes the memory of {what} on one serial line.\n"
                           f" .\n This package holds the header {name}.h, the link lib{name}.so, the\n"
                           f" pkg-config file {name}.pc and the CMake package {name}::{name}.",
        })
    out.append({
        "Package": "servo-bus-tools",
        "Section": "electronics",
        "components": ["tools"],
        "Description": "bus tools, virtual servo bus and wire tap for RS and B3M servos\n"
                       " rs-bus and b3m-bus scan, ping, read and write servos on a serial\n"
                       " line; servo-sim is a virtual bus of servos on a pseudo-terminal;\n"
                       " servo-tap stands between a host and a servo line and prints what\n"
                       " passes.",
    })
    return out


def run(*command, env=None, cwd=None):
    return subprocess.run(command, check=True, capture_output=True, text=True, env=env,
                          cwd=cwd).stdout


def install_component(tree, component, root):
    env = dict(os.environ, DESTDIR=str(root))
    run("cmake", "--install", str(tree), "--prefix", "/usr", "--component", component,
        "--strip", env=env)


def elf_files(root):
    for path in sorted(root.rglob("*")):
        if path.is_file() and not path.is_symlink():
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def drop_run_paths(root):
    # The libraries sit in /usr/lib, where the loader looks anyway; the run
    # path a plain install gives the tools ($ORIGIN/../lib) is for a prefix of
    # the user's choosing, and a Debian package must not carry one.
    for path in elf_files(root):
        if run("patchelf", "--print-rpath", str(path)).strip():
            run("patchelf", "--remove-rpath", str(path))


def compress_manual_pages(root):
    # Debian keeps manual pages gzipped, with no name or time in the header
    # so that the same page packs to the same bytes.
    for page in sorted((root / "usr/share/man").rglob("*.[1-9]")):
        with open(page, "rb") as f:
            text = f.read()
        with open(str(page) + ".gz", "wb") as raw:
            with gzip.GzipFile(filename="", fileobj=raw, mode="wb", compresslevel=9, mtime=0) as f:
                f.write(text)
        os.chmod(str(page) + ".gz", 0o644)
        page.unlink()


def write_docs(root, package, source, version):
    doc = root / "usr/share/doc" / package
    doc.mkdir(parents=True, exist_ok=True)
    licence = (source / "LICENSE").read_text()
    body = "\n".join(" " + line if line.strip() else " ." for line in licence.splitlines())
    (doc / "copyright").write_text(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
        "Upstream-Name: servo-bus\n\n"
        "Files: *\n"
        "Copyright: 2026 The servo-bus developers\n"
        "License: Expat\n" + body + "\n")
    # A native package: its changelog is the project's own, in Debian's form.
    entry = (f"servo-bus ({version}) unstable; urgency=medium\n\n"
             f"  * Release {version}: see CHANGELOG.md in the project's sources.\n\n"
             f" -- {MAINTAINER}  {changelog_date(source)}\n")
    with gzip.GzipFile(doc / "changelog.gz", "wb", mtime=0) as f:
        f.write(entry.encode())
    os.chmod(doc / "changelog.gz", 0o644)
    os.chmod(doc / "copyright", 0o644)


def changelog_date(source):
    # The release's date as CHANGELOG.md gives it, in the form Debian wants.
    text = (source / "CHANGELOG.md").read_text()
    match = re.search(r"^## \S+ - (\d{4}-\d{2}-\d{2})", text, re.M)
    day = match.group(1) if match else "2026-01-01"
    return run("date", "-R", "-u", "-d", day + " 12:00").strip()


# Where each architecture's C and C++ runtimes are, besides the machine's
# own: for arm64, Debian's cross toolchain (libc6-arm64-cross and the like),
# whose shlibs files name the packages an arm64 machine has them in.
RUNTIME_DIRS = {"amd64": [], "arm64": ["/usr/aarch64-linux-gnu/lib"]}


def shlib_depends(work, arch, package_dir, library_dirs):
    """What dpkg-shlibdeps finds the package's ELF files need."""
    elves = [str(p) for p in elf_files(package_dir)]
    if not elves:
        return ""
    command = ["dpkg-shlibdeps", "-O", "--ignore-missing-info"]
    command += [f"-l{d}" for d in library_dirs + RUNTIME_DIRS[arch]]
    command += [f"-e{e}" for e in elves]
    # The local packages' shlibs files (debian/<package>/DEBIAN/shlibs) name
    # the library packages built beside this one.
    out = run("dpkg-architecture", f"-a{arch}", "-f", "-c", *command, cwd=work)
    match = re.search(r"^shlibs:Depends=(.*)$", out, re.M)
    depends = match.group(1).strip() if match else ""
    # The cross packages' shlibs and symbols files say "libc6:arm64" or
    # "libgcc-s1-arm64-cross": on the arm64 machine that installs the package
    # they are plain libc6 and libgcc-s1, the same libraries.
    depends = re.sub(rf"(?<=[a-z0-9+.-]):{arch}\b", "", depends)
    return re.sub(rf"\b([a-z0-9+.-]+)-{arch}-cross\b", r"\1", depends)


def build(args):
    tree, out, source = Path(args.tree), Path(args.out), Path(args.source)
    work = out / f"work-{args.arch}"
    shutil.rmtree(work, ignore_errors=True)
    (work / "debian").mkdir(parents=True)
    # dpkg-shlibdeps reads the source package's control file for the names
    # of the packages being built.
    packages_wanted = packages(args.libraries)
    control = "Source: servo-bus\nMaintainer: " + MAINTAINER + "\n\n"
    control += "".join(f"Package: {p['Package']}\nArchitecture: any\n\n" for p in packages_wanted)
    (work / "debian/control").write_text(control)

    dirs = {}
    for package in packages_wanted:
        root = work / "debian" / package["Package"]
        for component in package["components"]:
            install_component(tree, component, root)
        drop_run_paths(root)
        compress_manual_pages(root)
        write_docs(root, package["Package"], source, args.version)
        meta = root / "DEBIAN"
        meta.mkdir()
        if "shlibs" in package:
            (meta / "shlibs").write_text(package["shlibs"].replace("@VERSION@", args.version))
            # The loader's cache is brought up to date once per dpkg run.
            (meta / "triggers").write_text("activate-noawait ldconfig\n")
        dirs[package["Package"]] = root

    library_dirs = [str(d / "usr/lib") for d in dirs.values() if (d / "usr/lib").is_dir()]
    out.mkdir(parents=True, exist_ok=True)
    built = []
    for package in packages_wanted:
        root = dirs[package["Package"]]
        depends = [d for d in (package.get("Depends", "").replace("@VERSION@", args.version),
                               shlib_depends(work, args.arch, root, library_dirs)) if d]
        size = sum(p.lstat().st_size for p in root.rglob("*") if "DEBIAN" not in p.parts)
        fields = [
            ("Package", package["Package"]),
            ("Source", "servo-bus"),
            ("Version", args.version),
            ("Architecture", args.arch),
            ("Maintainer", MAINTAINER),
            ("Installed-Size", str(max(1, (size + 1023) // 1024))),
            ("Depends", ", ".join(depends)),
            ("Section", package["Section"]),
            ("Priority", "optional"),
            ("Description", package["Description"]),
        ]
        text = "".join(f"{k}: {v}\n" for k, v in fields if v)
        (root / "DEBIAN/control").write_text(text)
        sums = []
        for path in sorted(root.rglob("*")):
            if path.is_file() and not path.is_symlink() and "DEBIAN" not in path.relative_to(root).parts:
                digest = hashlib.md5(path.read_bytes()).hexdigest()
                sums.append(f"{digest}  {path.relative_to(root)}\n")
        (root / "DEBIAN/md5sums").write_text("".join(sums))
        for path in (root / "DEBIAN").iterdir():
            os.chmod(path, 0o644)
        for path in [root, *root.rglob("*")]:
            if path.is_dir():
                os.chmod(path, 0o755)
        deb = out / f"{package['Package']}_{args.version}_{args.arch}.deb"
        run("dpkg-deb", "--root-owner-group", "-Zxz", "--build", str(root), str(deb))
        built.append(deb)
    shutil.rmtree(work)
    for deb in built:
        print(deb)
    return 0


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--tree", required=True)
    p.add_argument("--arch", required=True, choices=["amd64", "arm64"])
    p.add_argument("--version", required=True)
    p.add_argument("--source", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--libraries", nargs="+", default=list(LIBRARIES))
    return build(p.parse_args(argv))


if __name__ == "__main__":
    sys.exit(main())
