"""The Windows builds of the bus tool under Wine, each against a virtual bus
of its protocol through a COM port of a private Wine prefix.

    wine_test.py --sim PATH --prefix DIR --program PROTOCOL:EXE [--program ...]

Exits 77 (skipped) where Wine is not installed.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from virtual_bus import ANSWER_WAIT, VirtualBus

ARGS = None
PORT = "COM5"
# Registered in the prefix's device map, with a virtual bus behind it.
LISTED_PORT = "COM7"
SERVOS = ["--id", "1", "--id", "3", "--memory", "3:16=0x10,0x27"]


def wine_environment():
    env = dict(os.environ, WINEPREFIX=ARGS.prefix, WINEDEBUG="-all",
               # No Mono or Gecko installer dialogs, and no windows at all.
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.pop("DISPLAY", None)
    return env


class WineTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.env = wine_environment()
        os.makedirs(ARGS.prefix, exist_ok=True)
        quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
                 "stderr": subprocess.DEVNULL}
        # One server for all the runs, and the prefix's services started (the
        # prefix made first if need be) before any run: what stays in the
        # background must not hold a run's output open. The server ends 30 s
        # after its last program even if this test is killed; one still
        # running from an earlier test serves this one too.
        subprocess.run(["wineserver", "-p30"], env=cls.env, check=False, timeout=60, **quiet)
        subprocess.run(["wine", "wineboot"], env=cls.env, check=True, timeout=300, **quiet)
        # A port registered as Wine registers a serial port stands in the
        # system's device map, where the tool's listing looks; Wine reads the
        # map when its server starts, so the server starts again after it.
        subprocess.run(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", LISTED_PORT,
                        "/d", cls.listed_link(), "/f"], env=cls.env, check=True, timeout=60,
                       **quiet)
        subprocess.run(["wineserver", "-k"], env=cls.env, check=False, timeout=60, **quiet)
        subprocess.run(["wineserver", "-p30"], env=cls.env, check=False, timeout=60, **quiet)

    @staticmethod
    def listed_link():
        return os.path.join(ARGS.prefix, "listed-bus")

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["wineserver", "-k"], env=cls.env, check=False, timeout=60)

    def run_program(self, exe, *args, port=PORT):
        # Output through a file, which nothing left behind can keep from ending.
        with tempfile.TemporaryFile(mode="w+") as out:
            extra = ["--port", port, "--json"] if port else []
            done = subprocess.run(["wine", exe, *args, *extra], env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.DEVNULL, timeout=120)
            out.seek(0)
            text = out.read()
        return done.returncode, text

    def run_json(self, exe, *args, port=PORT):
        status, text = self.run_program(exe, *args, port=port)
        return status, json.loads(text) if text.strip() else None

    def test_scan_and_read_through_each_program(self):
        for protocol, exe in ARGS.program:
            with self.subTest(exe=exe), VirtualBus(ARGS.sim, protocol, *SERVOS) as bus:
                link = os.path.join(ARGS.prefix, "dosdevices", PORT.lower())
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(bus.device, link)
                status, report = self.run_json(exe, "scan", "--ids", "0-4", *ANSWER_WAIT)
                self.assertEqual(status, 0, report)
                self.assertEqual([s["id"] for s in report["found"]], [1, 3])
                status, report = self.run_json(exe, "read", "--id", "3", "--address", "16",
                                               "--length", "2")
                self.assertEqual((status, report["value"]), (0, 0x2710))

    def test_a_port_that_does_not_open_is_explained(self):
        for _, exe in ARGS.program:
            with self.subTest(exe=exe):
                status, report = self.run_json(exe, "ping", "--id", "1", port="COM12")
                self.assertEqual((status, report["ok"], report["flags"]), (1, False, ["PortError"]))
                self.assertEqual(report["error_kind"], "no_such_device", report["error"])
                # COM10 and above open only by their device-namespace name.
                self.assertIn("\\\\.\\COM12", report["error"])

    def test_ports_lists_a_registered_port_and_version(self):
        for protocol, exe in ARGS.program:
            with self.subTest(exe=exe), VirtualBus(ARGS.sim, protocol, *SERVOS, "--link",
                                                   self.listed_link()):
                status, report = self.run_json(exe, "ports", "--json", port=None)
                self.assertEqual((status, report["command"], report["ok"]), (0, "ports", True))
                listed = {p["device"]: p for p in report["ports"]}
                self.assertIn(LISTED_PORT, listed, report)
                self.assertTrue(listed[LISTED_PORT]["openable"], listed[LISTED_PORT])
                # What it lists is what a scan opens.
                status, report = self.run_json(exe, "scan", "--ids", "1", *ANSWER_WAIT,
                                               port=LISTED_PORT)
                self.assertEqual((status, [s["id"] for s in report["found"]]), (0, [1]))
                status, text = self.run_program(exe, "--version", port=None)
                self.assertRegex(text, rf"^{protocol}-bus \d+\.\d+\.\d+\n$")

if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--program", action="append", required=True,
                        type=lambda text: tuple(text.split(":", 1)))
    ARGS, rest = parser.parse_known_args()
    if shutil.which("wine") is None:
        print("wine is not installed: skipped")
        sys.exit(77)
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
