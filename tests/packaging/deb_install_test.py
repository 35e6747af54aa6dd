#!/usr/bin/python3
"""Installs the Debian packages of one architecture into a throwaway root,
builds the C host of docs/c-host.md against them, runs it, and removes them again.

    deb_install_test.py --debs DIR --arch amd64|arm64 --version X.Y.Z
                        --readme README.md --work DIR --cmake CMAKE [--toolchain FILE]
                        [--sim SERVO_SIM]

The root is a folder with a dpkg database of its own (dpkg --root): the
packages that ours depend on are entered in it as this machine has them
installed (for another architecture, as this machine's own, with that
architecture), so that dpkg checks our dependencies for real, and nothing of the
machine's own database or files is touched. An arm64 root is built for with
the cross compiler and its tools are started under qemu-user (which cannot
open a serial port: it does not translate the termios2 calls), so only the
amd64 host is run on a virtual bus.
"""
import argparse
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from readme_host import write_host

OURS = {"libkovent1", "libkovent-dev", "libdunmere1", "libdunmere-dev", "servo-bus-tools"}
READ_BACK = "servo 1: 0x1234 at 0x2A"
# The programs of the tools package, each with its manual page.
TOOLS = ["rs-bus", "b3m-bus", "servo-sim", "servo-tap"]


def say(text):
    print(text, flush=True)


def run(*command, env=None, cwd=None, show=True):
    if show:
        say("$ " + " ".join(str(c) for c in command))
    done = subprocess.run([str(c) for c in command], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, timeout=300)
    output = (done.stdout + done.stderr).rstrip()
    if show and output:
        say(output)
    if done.returncode != 0:
        if not show:
            say(output)
        raise SystemExit(f"failed ({done.returncode}): {' '.join(str(c) for c in command)}")
    return done.stdout


def dependencies(debs):
    """The other packages ours depend on, by name."""
    names = set()
    for deb in debs:
        depends = run("dpkg-deb", "-f", deb, "Depends", show=False)
        for alternative in depends.replace("|", ",").split(","):
            name = alternative.strip().split(" ")[0]
            if name and name not in OURS:
                names.add(name)
    return sorted(names)


def make_root(root, arch, debs, dpkg):
    """An empty root whose dpkg database holds what ours depend on."""
    if root.exists():
        shutil.rmtree(root)
    admin = root / "var/lib/dpkg"
    for folder in ("info", "updates", "triggers", "alternatives"):
        (admin / folder).mkdir(parents=True)
    stanzas = []
    for name in dependencies(debs):
        qualified = f"{name}:{arch}"
        stanza = installed_stanza(qualified)
        if stanza is None:
            # Not installed here for that architecture (arm64 on an amd64
            # machine): entered as a machine of this Debian release has it.
            stanza = installed_stanza(f"{name}:{host_arch()}")
            if stanza is None:
                raise SystemExit(f"{name} is not installed here: cannot enter it in the root")
            stanza = re.sub(r"^Architecture: .*$", f"Architecture: {arch}", stanza, flags=re.M)
        stanzas.append(stanza.strip() + "\n")
        # Entered without their files: an empty file list says so to dpkg.
        (admin / "info" / f"{qualified}.list").touch()
    (admin / "status").write_text("\n".join(stanzas))
    if arch != host_arch():
        run(*dpkg, "--add-architecture", arch)
    say(f"root {root}: dpkg database with {', '.join(dependencies(debs))}")


def installed_stanza(qualified):
    done = subprocess.run(["dpkg-query", "-s", qualified], capture_output=True, text=True)
    if done.returncode != 0 or "Status: install ok installed" not in done.stdout:
        return None
    return done.stdout


def host_arch():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()


def owned_by_us(path):
    name = Path(path).name.split(".")[0].split(":")[0]
    return name in OURS


def files_in(root):
    return {str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir()}


def build_hosts(args, root, work, env):
    """The README's host built with pkg-config and with CMake; their paths."""
    host = write_host(args.readme, work / "host")
    usr = root / "usr"

    cc = "cc" if not args.toolchain else "aarch64-linux-gnu-gcc"
    pc_env = dict(env, PKG_CONFIG_PATH=str(usr / "lib/pkgconfig"), PKG_CONFIG_LIBDIR="")
    # pkg-config quotes for a shell: a root at a path with spaces gives
    # "-I/a\ b/usr/include".
    flags = shlex.split(run("pkg-config", "--cflags", "--libs", "kovent", env=pc_env))
    by_pkg_config = work / "host-pkg-config"
    run(cc, host / "host.c", *flags, "-o", by_pkg_config)

    configure = [args.cmake, "-S", host, "-B", work / "host-build"]
    if args.toolchain:
        # A cross toolchain looks for packages under its target's root only:
        # the package is named by its folder (as docs/c-host.md says for MinGW).
        configure += [f"-DCMAKE_TOOLCHAIN_FILE={args.toolchain}",
                      f"-Dkovent_DIR={usr / 'lib/cmake/kovent'}"]
    else:
        configure += [f"-DCMAKE_PREFIX_PATH={usr}"]
    run(*configure, env=env, show=False)
    run(args.cmake, "--build", work / "host-build", env=env)
    return [by_pkg_config, work / "host-build/host"]


def run_on_bus(args, root, programs, env):
    usr = root / "usr"
    lib_env = dict(env, LD_LIBRARY_PATH=str(usr / "lib"))
    bus_link = Path(args.work) / "servo-bus"
    sim = subprocess.Popen([usr / "bin/servo-sim", "--protocol", "rs", "--id", "1",
                            "--memory", "1:42=0x34,0x12", "--link", bus_link],
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
    try:
        if not sim.stdout.readline().strip():
            raise SystemExit("the installed servo-sim did not start")
        say(f"servo-sim (installed) on {bus_link}")
        for program in programs:
            out = run(program, bus_link, env=lib_env)
            if READ_BACK not in out:
                raise SystemExit(f"{program.name} printed {out!r}, not {READ_BACK!r}")
        out = run(usr / "bin/rs-bus", "scan", "--port", bus_link, "--ids", "0-3", env=lib_env)
        if not re.search(r"\b1\b", out):
            raise SystemExit("the installed rs-bus did not find servo 1")
    finally:
        sim.terminate()
        sim.wait(timeout=10)
        sim.stdout.close()


def check_manual_pages(root):
    # `man <tool>` as a user types it, from the installed pages alone.
    pages = root / "usr/share/man"
    env = dict(os.environ, MANPAGER="cat", MANWIDTH="80", MANOPT="")
    for tool in TOOLS:
        out = run("man", "-M", pages, tool, env=env, show=False)
        if not re.search(rf"^NAME\s+{re.escape(tool)} - ", out, re.M):
            raise SystemExit(f"man {tool} shows no page of {tool}:\n{out[:400]}")
        say(f"man {tool}: " + " ".join(out.splitlines()[0].split()))


def check_machine(programs, root):
    for program in programs + [root / "usr/bin/rs-bus"]:
        header = run("readelf", "-h", program, show=False)
        if "AArch64" not in header:
            raise SystemExit(f"{program} is not an AArch64 program")
        say(f"{program.name}: AArch64")
    qemu = shutil.which("qemu-aarch64")
    if qemu:
        run(qemu, "-L", "/usr/aarch64-linux-gnu", "-E", f"LD_LIBRARY_PATH={root / 'usr/lib'}",
            root / "usr/bin/rs-bus", "--version")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--debs", required=True)
    p.add_argument("--arch", required=True)
    p.add_argument("--version", required=True)
    p.add_argument("--readme", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--cmake", required=True)
    p.add_argument("--toolchain")
    args = p.parse_args()

    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    root = work / "root"
    debs = sorted(Path(args.debs).glob(f"*_{args.version}_{args.arch}.deb"))
    if {d.name.split("_")[0] for d in debs} != OURS:
        raise SystemExit(f"expected the packages {sorted(OURS)} in {args.debs}, found {debs}")
    dpkg = ["dpkg", f"--root={root}"]
    if os.geteuid() != 0:
        dpkg.append("--force-not-root")
    env = dict(os.environ)
    env.pop("LD_LIBRARY_PATH", None)

    say("== install")
    make_root(root, args.arch, debs, dpkg)
    before = files_in(root)
    run(*dpkg, "--install", *debs)
    run("dpkg-query", f"--root={root}", "-W", "-f=${Package} ${Version} ${Architecture} ${Status}\\n",
        *sorted(OURS))

    say("== build the host of docs/c-host.md against the installed packages")
    programs = build_hosts(args, root, work, env)

    say("== run")
    if args.toolchain:
        check_machine(programs, root)
    else:
        run_on_bus(args, root, programs, env)

    say("== manual pages")
    check_manual_pages(root)

    say("== remove")
    run(*dpkg, "--purge", *sorted(OURS))
    # dpkg keeps its own bookkeeping in the database folder; of ours, nothing
    # may stay there or anywhere else.
    left = sorted(f for f in files_in(root) - before
                  if not f.startswith("var/lib/dpkg/") or owned_by_us(f))
    dirs = sorted(str(d.relative_to(root)) for d in root.rglob("*")
                  if d.is_dir() and not str(d.relative_to(root)).startswith("var"))
    status = (root / "var/lib/dpkg/status").read_text()
    known = [name for name in OURS if re.search(rf"^Package: {re.escape(name)}$", status, re.M)]
    if left or dirs or known:
        raise SystemExit(f"left behind: files {left}, folders {dirs}, packages {known}")
    say(f"nothing left: {len(before)} files in the root before and after, no package of ours")
    shutil.rmtree(work)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
