#!/usr/bin/python3
"""The Windows installer under Wine: a silent install into a fresh prefix,
`rs-bus.exe scan` from the install folder against a virtual bus on a COM
port, the C host of docs/c-host.md built against the installed CMake package (MinGW)
and run there, the zip holding the same files, and a silent uninstall that
leaves no file and no registry key of ours.

    installer_wine_test.py --installer EXE --zip ZIP --sim SERVO_SIM
                           --readme README.md --toolchain MINGW_TOOLCHAIN
                           --prefix-script wine_prefix.sh --work DIR --cmake CMAKE
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import zipfile
from pathlib import Path

from readme_host import write_host

PORT = "COM5"
READ_BACK = "servo 1: 0x1234 at 0x2A"
OUR_KEYS = [r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\servo-bus",
            r"HKCU\Software\servo-bus"]


def say(text):
    print(text, flush=True)


class Wine:
    def __init__(self, prefix):
        self.prefix = prefix
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)

    def run(self, *args, check=True, show=True):
        if show:
            say("$ wine " + " ".join(str(a) for a in args))
        # Output through a file: the server that stays behind must hold no pipe.
        log = self.prefix.parent / "wine-output.txt"
        with open(log, "w+") as out:
            done = subprocess.run(["wine", *map(str, args)], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=subprocess.STDOUT, timeout=180)
            out.seek(0)
            text = out.read().replace("\r\n", "\n").rstrip()
        if show and text:
            say(text)
        if check and done.returncode != 0:
            raise SystemExit(f"failed ({done.returncode}): wine {' '.join(map(str, args))}")
        return done.returncode, text

    def wait(self):
        # Every program of the prefix ended (the uninstaller runs on from a
        # copy of itself after the one started has returned).
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=120, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def unix_path(self, windows):
        done = subprocess.run(["winepath", "-u", windows], env=self.env, capture_output=True,
                              text=True, timeout=60, check=True)
        # Through the drive links to the real folder (a "c:" in a path trips make).
        return Path(done.stdout.strip()).resolve()

    def local_app_data(self):
        _, text = self.run("cmd", "/c", "echo %LOCALAPPDATA%", show=False)
        return text.strip().splitlines()[-1]


def files_under(folder):
    return sorted(str(p.relative_to(folder)) for p in folder.rglob("*") if p.is_file())


def build_host(args, install_dir, work):
    host = write_host(args.readme, work / "host")
    # A cross toolchain finds packages under its target's root only; the
    # installed package is named by its folder, as docs/c-host.md says.
    package = install_dir / "lib/cmake/kovent"
    subprocess.run([args.cmake, "-S", host, "-B", work / "host-build",
                    f"-DCMAKE_TOOLCHAIN_FILE={args.toolchain}", f"-Dkovent_DIR={package}"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run([args.cmake, "--build", work / "host-build"], check=True)
    program = work / "host-build/host.exe"
    # It runs with the installed DLL beside it.
    shutil.copy(install_dir / "bin/kovent_x64.dll", program.parent)
    say(f"built {program.name} against {package}")
    return program


def main():
    p = argparse.ArgumentParser()
    for name in ("installer", "zip", "sim", "readme", "toolchain", "prefix-script", "work", "cmake"):
        p.add_argument("--" + name, required=True)
    args = p.parse_args()
    if not shutil.which("wine"):
        print("SKIPPED: wine is not installed")
        return 77

    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    prefix = work / "prefix"
    subprocess.run(["bash", args.prefix_script, "create", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    wine = Wine(prefix)
    # One server for every run, started apart, so that what it prints as it
    # ends goes nowhere and it holds no run's output open.
    subprocess.run(["wineserver", "-p30"], env=wine.env, timeout=60, check=False,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        say("== silent install")
        wine.run(args.installer, "/S")
        wine.wait()
        install_dir = wine.unix_path(wine.local_app_data() + r"\Programs\servo-bus")
        installed = files_under(install_dir)
        say(f"{len(installed)} files in {install_dir}: " + ", ".join(
            f for f in installed if f.startswith("bin/") or f == "uninstall.exe"))
        for key in OUR_KEYS:
            wine.run("reg", "query", key, show=False)
        say("registered: " + ", ".join(OUR_KEYS))

        # The zip holds the same files (the installer adds its uninstaller).
        with zipfile.ZipFile(args.zip) as z:
            zipped = sorted(n.split("/", 1)[1] for n in z.namelist() if not n.endswith("/"))
        if zipped != [f for f in installed if f != "uninstall.exe"]:
            raise SystemExit(f"the zip holds {zipped}, the installer installed {installed}")
        say(f"the zip holds the same {len(zipped)} files")

        say("== scan from the install folder, and the host of docs/c-host.md")
        host = build_host(args, install_dir, work)
        bus_link = work / "servo-bus"
        sim = subprocess.Popen([args.sim, "--protocol", "rs", "--id", "1", "--memory",
                                "1:42=0x34,0x12", "--link", bus_link],
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        try:
            device = sim.stdout.readline().strip()
            if not device:
                raise SystemExit("servo-sim did not start")
            com = prefix / "dosdevices" / PORT.lower()
            if com.is_symlink():
                com.unlink()
            com.symlink_to(device)
            _, text = wine.run(install_dir / "bin/rs-bus.exe", "scan", "--port", PORT, "--ids", "0-3")
            if not re.search(r"^ID 1\b", text, re.M):
                raise SystemExit("the installed rs-bus.exe did not find servo 1")
            _, text = wine.run(host, PORT)
            if READ_BACK not in text:
                raise SystemExit(f"the host printed {text!r}, not {READ_BACK!r}")
        finally:
            sim.terminate()
            sim.wait(timeout=10)
            sim.stdout.close()

        say("== silent uninstall")
        # A silent uninstaller says nothing; what comes is Wine's own teardown.
        say(f"$ wine {install_dir / 'uninstall.exe'} /S")
        wine.run(install_dir / "uninstall.exe", "/S", show=False)
        wine.wait()
        left = files_under(install_dir) if install_dir.exists() else []
        if left or install_dir.exists():
            raise SystemExit(f"left in {install_dir}: {left or 'the folder itself'}")
        for key in OUR_KEYS:
            status, _ = wine.run("reg", "query", key, check=False, show=False)
            if status == 0:
                raise SystemExit(f"the key {key} is still there")
        # Nothing of ours anywhere in the saved registry either.
        subprocess.run(["wineserver", "-k"], env=wine.env, timeout=60, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for hive in ("user.reg", "system.reg"):
            if "servo-bus" in (prefix / hive).read_text(errors="replace"):
                raise SystemExit(f"servo-bus is still named in {hive}")
        say(f"nothing left: {install_dir} is gone, no key names servo-bus")
    finally:
        subprocess.run(["bash", args.prefix_script, "remove", prefix], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
