"""The Linux bus tool end to end against a virtual bus of its protocol.

    bus_tool_test.py --tool PATH --sim PATH --protocol rs|b3m [unittest args]
"""

import argparse
import json
import subprocess
import sys
import unittest

from virtual_bus import VirtualBus

ARGS = None
TOOL = {"rs": "rs-bus", "b3m": "b3m-bus"}
DEFAULT_BAUD = {"rs": 115200, "b3m": 1500000}

# Servos 1, 3 and 7 answer, 7 with an alarm in its status byte; 9 answers
# with a broken checksum, which counts as no answer.
SERVOS = ["--id", "1", "--id", "3", "--id", "7", "--id", "9",
          "--memory", "1:42=0x34,0x12", "--fault", "7:status=0x04", "--fault", "9:checksum"]


class BusToolTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = VirtualBus(ARGS.sim, ARGS.protocol, *SERVOS).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.bus.__exit__(None, None, None)

    def run_tool(self, *args, port=True):
        command = [ARGS.tool, *args] + (["--port", self.bus.device] if port else [])
        return subprocess.run(command, capture_output=True, text=True, timeout=60)

    def run_json(self, *args, exit_status=0):
        done = self.run_tool(*args, "--json")
        self.assertEqual(done.returncode, exit_status, done.stderr)
        return json.loads(done.stdout)

    def test_scan_finds_the_answering_servos(self):
        report = self.run_json("scan", "--ids", "0-10")
        self.assertTrue(report["ok"])
        self.assertEqual([s["id"] for s in report["found"]], [1, 3, 7])
        self.assertEqual([s["servo_status"] for s in report["found"]], [0, 0, 4])
        self.assertEqual(report["ids"], list(range(11)))

    def test_scan_in_text_shows_progress_on_stderr_only(self):
        done = self.run_tool("scan", "--ids", "1,3,5")
        self.assertEqual(done.returncode, 0)
        baud = DEFAULT_BAUD[ARGS.protocol]
        self.assertEqual(done.stdout.splitlines(),
                         [f"ID 1 at {baud} baud", f"ID 3 at {baud} baud", "2 servos answered"])
        # Not a terminal: one note a rate, no carriage-return updates.
        self.assertIn("scanning 3 IDs", done.stderr)
        self.assertNotIn("\r", done.stderr)

    def test_scan_over_several_rates(self):
        # The virtual bus answers at every rate.
        report = self.run_json("scan", "--ids", "0-3", "--baud", "9600,115200", "--timeout", "60")
        self.assertEqual([(s["id"], s["baud"]) for s in report["found"]],
                         [(1, 9600), (3, 9600), (1, 115200), (3, 115200)])
        self.assertEqual(report["rates"], [9600, 115200])

    def test_scan_where_nothing_answers_exits_1(self):
        report = self.run_json("scan", "--ids", "20-22", exit_status=1)
        self.assertFalse(report["ok"])
        self.assertEqual(report["found"], [])

    def test_write_then_read_back(self):
        cases = [(["--word", "0x1234"], [0x34, 0x12], 0x1234),
                 (["--data", "1,2,0xff"], [1, 2, 255], None),
                 (["--data", "200"], [200], 200)]
        for write_args, data, value in cases:
            with self.subTest(write_args):
                self.run_json("write", "--id", "3", "--address", "0x40", *write_args)
                report = self.run_json("read", "--id", "3", "--address", "64",
                                       "--length", str(len(data)))
                self.assertEqual(report["data"], data)
                self.assertEqual(report.get("value"), value)

    def test_read_of_preset_memory_in_text(self):
        done = self.run_tool("read", "--id", "1", "--address", "42", "--length", "2")
        self.assertEqual((done.returncode, done.stdout),
                         (0, "ID 1 at 0x2A: 34 12 = 0x1234 (4660)\n"))

    def test_ping(self):
        cases = [("1", 0, []), ("7", 0, []), ("5", 1, ["Timeout"]), ("9", 1, ["ChecksumError"])]
        for servo, exit_status, flags in cases:
            with self.subTest(servo=servo):
                report = self.run_json("ping", "--id", servo, exit_status=exit_status)
                self.assertEqual((report["ok"], report["flags"]), (exit_status == 0, flags))

    def test_failure_in_text_names_the_status_bits(self):
        done = self.run_tool("ping", "--id", "5", "--timeout", "20")
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stdout, r"^ID 5 did not answer at \d+ baud: status 0x0100 \(Timeout\)")

    def test_port_that_does_not_open(self):
        name = 'no\\such "port'
        done = self.run_tool("ping", "--id", "1", "--port", name, "--json", port=False)
        self.assertEqual(done.returncode, 1)
        report = json.loads(done.stdout)
        self.assertEqual((report["port"], report["ok"]), (name, False))

    def test_bad_arguments_exit_2(self):
        cases = [
            [],
            ["scan"],                                    # no --port
            ["probe", "--port", "x"],
            ["scan", "ping", "--port", "x"],
            ["scan", "--port", "x", "--ids", "9-3"],
            ["scan", "--port", "x", "--ids", "255"],
            ["scan", "--port", "x", "--baud", "0"],
            ["scan", "--port", "x", "--id", "1"],         # an option of another command
            ["scan", "--port", "x", "--bogus"],
            ["scan", "--port", "x", "--json=yes"],
            ["scan", "--port", "x", "--timeout", "0"],
            ["scan", "--port", "x", "--protocol", "rs" if ARGS.protocol == "b3m" else "b3m"],
            ["ping", "--port", "x"],                     # no --id
            ["ping", "--port", "x", "--id", "1", "--baud", "9600,115200"],
            ["ping", "--port", "x", "--id", "0x1G"],
            ["read", "--port", "x", "--id", "1"],        # no --address
            ["read", "--port", "x", "--id", "1", "--address", "256"],
            ["read", "--port", "x", "--id", "1", "--address", "0", "--length", "0"],
            ["read", "--port", "x", "--id", "1", "--address", "0", "--length", "248"],
            ["write", "--port", "x", "--id", "1", "--address", "0"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--data", "1", "--word", "2"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--data", "256"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--word", "0x10000"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--data", ",".join(["0"] * 248)],
        ]
        for args in cases:
            with self.subTest(args=args):
                done = self.run_tool(*args, port=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertIn("--help", done.stderr)

    def test_help_shows_an_example_of_each_command(self):
        done = self.run_tool("--help", port=False)
        self.assertEqual(done.returncode, 0)
        for command in ["scan", "ping", "read", "write"]:
            self.assertRegex(done.stdout, rf"(?m)^  {TOOL[ARGS.protocol]} {command} --port ")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--protocol", choices=["rs", "b3m"], required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
