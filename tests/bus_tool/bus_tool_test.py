"""The Linux bus tool end to end against a virtual bus of its protocol.

    bus_tool_test.py --tool PATH --sim PATH --protocol rs|b3m [unittest args]
"""

import argparse
import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

from virtual_bus import ANSWER_WAIT, VirtualBus

# The rates as the Python package has them, which its own tests hold to the
# header the tools are built from: the tools must offer the same.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python"))
from _servo_bus.rates import BY_PROTOCOL as RATES  # noqa: E402

ARGS = None
TOOL = {"rs": "rs-bus", "b3m": "b3m-bus"}
DEFAULT_BAUD = {name: rates.default for name, rates in RATES.items()}
COMMON_RATES = {name: list(rates.common) for name, rates in RATES.items()}

# Servos 1, 3 and 7 answer, 7 with an alarm in its status byte. The others
# answer wrongly, each in its own way, but for 15, which hears and is silent:
# 9 with a broken checksum, 11 under ID 12, 13 with its reply cut after four
# bytes, 14 with line noise before its reply.
SERVOS = ["--id", "1", "--id", "3", "--id", "7", "--id", "9", "--id", "11", "--id", "13",
          "--id", "14", "--id", "15",
          "--memory", "1:42=0x34,0x12", "--fault", "7:status=0x04", "--fault", "9:checksum",
          "--fault", "11:id=12", "--fault", "13:cut=4", "--fault", "14:noise=2",
          "--fault", "15:silent"]

# One servo of each answer a ping can find, which the package's tests run
# against the workbench's scan too.
PING_CASES = json.loads(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                          "cases", "ping_answers.json"), encoding="utf-8").read())[
    "servos"]


def shared_ping_servos():
    """servo-sim's arguments for the servos of PING_CASES on this protocol."""
    args = []
    for case in PING_CASES:
        if case["fault"] == "absent" or ARGS.protocol not in case.get("protocols",
                                                                       [ARGS.protocol]):
            continue
        args += ["--id", str(case["id"])]
        if case["fault"]:
            args += ["--fault", "%d:%s" % (case["id"], case["fault"])]
    return args


# How each ID of SERVOS, and one nobody has, ends in a scan: answer, problem.
ANSWERS = {1: ("clean", None), 3: ("clean", None), 7: ("servo_status", None),
           9: ("wrong", "checksum"), 11: ("wrong", "other_id"), 13: ("wrong", "cut_short"),
           14: ("wrong", "garbled"), 15: ("silent", None), 20: ("silent", None)}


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
        report = self.run_json("scan", "--ids", "0-10", *ANSWER_WAIT)
        self.assertTrue(report["ok"])
        self.assertEqual([s["id"] for s in report["found"]], [1, 3, 7])
        self.assertEqual([s["servo_status"] for s in report["found"]], [0, 0, 4])
        self.assertEqual(report["ids"], list(range(11)))

    def test_scan_tells_each_answer_apart(self):
        ids = sorted(ANSWERS)
        report = self.run_json("scan", "--ids", ",".join(map(str, ids)), *ANSWER_WAIT)
        ended = {s["id"]: (s["answer"], s.get("problem")) for s in report["found"] + report["wrong"]}
        for servo in ids:
            with self.subTest(servo=servo):
                self.assertEqual(ended.get(servo, ("silent", None)), ANSWERS[servo])
        wrong = {s["id"]: s for s in report["wrong"]}
        self.assertEqual(wrong[11]["reply_id"], 12)
        self.assertEqual(wrong[13]["received"], 4)
        self.assertEqual((report["servos_found"], report["ids_answered_wrongly"]), (3, 4))
        silent = [servo for servo in ids if ANSWERS[servo][0] == "silent"]
        self.assertEqual((report["silent"], report["ids_silent"]), (silent, len(silent)))

    def test_scan_in_text_names_each_wrong_answer(self):
        done = self.run_tool("scan", "--ids", "1,9,11,13,14,15", *ANSWER_WAIT)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        baud = DEFAULT_BAUD[ARGS.protocol]
        self.assertEqual(lines[0], f"ID 1 at {baud} baud")
        for line, pattern in zip(lines[1:5], [r"ID 9 answered wrongly .*bad checksum",
                                              r"ID 11 answered wrongly .*from ID 12",
                                              r"ID 13 answered wrongly .*cut short after 4 bytes",
                                              r"ID 14 answered wrongly .*garbled"]):
            self.assertRegex(line, pattern)
        self.assertEqual(lines[5:], ["1 servo found, 4 IDs answered wrongly, 1 silent"])
        self.assertNotIn("ID 15", done.stdout)

    def test_scan_in_text_shows_progress_on_stderr_only(self):
        done = self.run_tool("scan", "--ids", "1,3,5", *ANSWER_WAIT)
        self.assertEqual(done.returncode, 0)
        baud = DEFAULT_BAUD[ARGS.protocol]
        self.assertEqual(done.stdout.splitlines(),
                         [f"ID 1 at {baud} baud", f"ID 3 at {baud} baud",
                          "2 servos found, no ID answered wrongly, 1 silent"])
        # Not a terminal: one note a rate, no carriage-return updates.
        self.assertIn("scanning 3 IDs", done.stderr)
        self.assertNotIn("\r", done.stderr)
        self.assertIn("scanning 1 ID at", self.run_tool("scan", "--ids", "1").stderr)

    def test_scan_over_several_rates(self):
        # Servos without a rate of their own follow the host's; a rate given
        # twice is scanned once.
        report = self.run_json("scan", "--ids", "0-3,7,9", "--baud", "9600,115200,9600",
                               *ANSWER_WAIT)
        self.assertEqual(report["rates"], [9600, 115200])
        self.assertEqual([(s["id"], s["rates"]) for s in report["found"]],
                         [(1, [9600, 115200]), (3, [9600, 115200]), (7, [9600, 115200])])
        self.assertEqual([(s["id"], s["rates"]) for s in report["wrong"]], [(9, [9600, 115200])])
        self.assertEqual((report["servos_found"], report["ids_answered_wrongly"]), (3, 1))

        done = self.run_tool("scan", "--ids", "1,9", "--baud", "9600,115200,9600", *ANSWER_WAIT)
        self.assertEqual(done.stderr.count("scanning"), 2, done.stderr)
        self.assertEqual(done.stdout.splitlines()[0], "ID 1 at 9600 and 115200 baud")
        self.assertRegex(done.stdout.splitlines()[1],
                         r"^ID 9 answered wrongly at 9600 and 115200 baud: bad checksum")
        self.assertEqual(done.stdout.splitlines()[2:], ["1 servo found, 1 ID answered wrongly, 0 silent"])

    def test_scan_finds_a_servo_at_its_own_rate_only(self):
        # On a bus whose servo 1 runs at one rate, the others following the host:
        # the scan over the usual rates lists servo 1 at its rate alone.
        rate = {"rs": 9600, "b3m": 115200}[ARGS.protocol]
        with VirtualBus(ARGS.sim, ARGS.protocol, "--id", "1", "--id", "2",
                        "--rate-of", f"1={rate}") as bus:
            done = subprocess.run(
                [ARGS.tool, "scan", "--ids", "1-2", "--baud", "common", "--json",
                 *ANSWER_WAIT, "--port", bus.device], capture_output=True, text=True,
                timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        found = {s["id"]: s["rates"] for s in json.loads(done.stdout)["found"]}
        self.assertEqual(found[1], [rate])
        self.assertEqual(len(found[2]), len(COMMON_RATES[ARGS.protocol]))

    def test_scan_where_nothing_answers_exits_1_and_names_what_to_check(self):
        report = self.run_json("scan", "--ids", "20-22", exit_status=1)
        self.assertFalse(report["ok"])
        self.assertEqual((report["found"], report["wrong"]), ([], []))
        self.assertEqual(report["silent"], [20, 21, 22])
        hint, = report["hints"]
        other = {"rs": "b3m-bus", "b3m": "rs-bus"}[ARGS.protocol]
        for words in (f"answer {other}", f"at {DEFAULT_BAUD[ARGS.protocol]} baud",
                      "--baud common", "--baud all", "power and wiring",
                      "only IDs 20-22 were tried", "--ids 0-254"):
            self.assertIn(words, hint)
        # In text the advice goes beside the results, with the progress.
        done = self.run_tool("scan", "--ids", "20")
        self.assertEqual(done.stdout, "no servo found, no ID answered wrongly, 1 silent\n")
        self.assertIn("only ID 20 was tried", done.stderr)

    def test_scan_of_every_rate_and_every_id_leaves_those_off_the_advice(self):
        report = self.run_json("scan", "--ids", "13-14", "--baud", "all", *ANSWER_WAIT,
                               exit_status=1)
        every = RATES[ARGS.protocol].all
        self.assertEqual(report["rates"], list(every))
        self.assertEqual(report["hints"], [
            "IDs 13-14 sent replies that came garbled or cut short at " +
            ", ".join(map(str, every[:-1])) + f" and {every[-1]} baud: every rate was tried, so "
            "look for two servos sharing one ID, or noise on the line (a loose signal or ground "
            "wire)"])
        with VirtualBus(ARGS.sim, ARGS.protocol, "--id", "1", "--fault", "1:silent") as bus:
            done = subprocess.run([ARGS.tool, "scan", "--timeout", "1", "--json",
                                   "--port", bus.device], capture_output=True, text=True,
                                  timeout=60)
        hint, = json.loads(done.stdout)["hints"]
        self.assertIn("every ID, 0 to 254, was tried", hint)
        self.assertNotIn("--ids", hint)

    def test_replies_garbled_by_another_rate_say_so_and_which_option_tries_the_rest(self):
        # Two servos at a rate of their own that still answer at the host's,
        # as a UART at another rate hears the request: with bytes that make
        # no reply.
        own, host = {"rs": (1000000, 115200), "b3m": (115200, 1500000)}[ARGS.protocol]
        with VirtualBus(ARGS.sim, ARGS.protocol, "--id", "1", "--id", "2", "--rate-of",
                        f"1={own}", "--rate-of", f"2={own}", "--mismatch", "garbage") as bus:
            scan = [ARGS.tool, "scan", "--ids", "0-3", *ANSWER_WAIT, "--port", bus.device]
            done = subprocess.run(scan + ["--baud", str(host)], capture_output=True, text=True,
                                  timeout=60)
            self.assertEqual(done.returncode, 1, done.stderr)
            self.assertIn("no servo found, 2 IDs answered wrongly", done.stdout)
            self.assertIn(f"IDs 1-2 sent replies that came garbled or cut short at {host} baud: "
                          "that is what a servo set to another rate sends. `--baud common` "
                          "tries the usual", done.stderr)
            self.assertNotIn("no servo answered", done.stderr)
            # The usual rates find them, and then nothing is left to advise.
            done = subprocess.run(scan + ["--baud", "common", "--json"], capture_output=True,
                                  text=True, timeout=60)
        report = json.loads(done.stdout)
        self.assertEqual([(s["id"], s["rates"]) for s in report["found"]], [(1, [own]), (2, [own])])
        self.assertEqual(report["hints"], [])

    def test_timeout_is_the_servos_allowance_and_the_line_time_is_added(self):
        allowance = int(ANSWER_WAIT[1])
        budgets = [self.run_json("ping", "--id", "1", "--baud", baud, *ANSWER_WAIT)
                   ["timeout_ms"] for baud in ("115200", "9600")]
        self.assertTrue(allowance < budgets[0] < budgets[1], budgets)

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

    def test_requests_that_run_past_the_last_address_are_refused_before_sending(self):
        # What the servo takes: RS memory to 255; a B3M write ends at 246.
        write_end = {"rs": 256, "b3m": 247}[ARGS.protocol]
        last = write_end - 1
        self.run_json("write", "--id", "3", "--address", str(last), "--data", "0x5A")
        self.run_json("read", "--id", "3", "--address", "254", "--length", "2")
        refused = [
            (["write", "--address", str(last), "--word", "0xBBAA"],
             f"a write may not run past address {last} (address plus length at most "
             f"{write_end}): 2 bytes from {last}"),
            (["read", "--address", "200", "--length", "100"],
             "a read may not run past address 255 (address plus length at most 256): "
             "100 bytes from 200"),
            (["read", "--address", "255", "--length", "2"], "2 bytes from 255"),
        ]
        for args, message in refused:
            with self.subTest(args=args):
                done = self.run_tool(args[0], "--id", "3", *args[1:])
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn(message, done.stderr)
        # Nothing of the refused word reached the servo.
        self.assertEqual(self.run_json("read", "--id", "3", "--address", str(last))["data"],
                         [0x5A])

    def test_write_to_every_servo_through_the_broadcast_id(self):
        report = self.run_json("write", "--id", "255", "--address", "0x50", "--word", "0x0BAD")
        self.assertTrue(report["broadcast"])
        for servo in ["1", "3"]:
            with self.subTest(servo=servo):
                self.assertEqual(self.run_json("read", "--id", servo, "--address", "0x50",
                                               "--length", "2")["value"], 0x0BAD)
        done = self.run_tool("write", "--id", "255", "--address", "0x50", "--data", "1")
        self.assertEqual(done.returncode, 0)
        self.assertIn("no answer awaited", done.stdout)

    def test_read_of_preset_memory_in_text(self):
        done = self.run_tool("read", "--id", "1", "--address", "42", "--length", "2")
        self.assertEqual((done.returncode, done.stdout),
                         (0, "ID 1 at 0x2A: 34 12 = 0x1234 (4660)\n"))

    def test_ping_tells_each_answer_apart(self):
        # The cases that the workbench's scan is held to as well.
        with VirtualBus(ARGS.sim, ARGS.protocol, *shared_ping_servos()) as bus:
            for case in PING_CASES:
                if ARGS.protocol not in case.get("protocols", [ARGS.protocol]):
                    continue
                with self.subTest(servo=case["id"], fault=case["fault"]):
                    answered = case["answer"] in ("clean", "servo_status")
                    done = subprocess.run([ARGS.tool, "ping", "--id", str(case["id"]),
                                           "--port", bus.device, "--json", *ANSWER_WAIT],
                                          capture_output=True, text=True, timeout=60)
                    self.assertEqual(done.returncode, 0 if answered else 1, done.stderr)
                    report = json.loads(done.stdout)
                    self.assertEqual((report["ok"], report["answer"], report.get("problem"),
                                      report["flags"], report["servo_status"]),
                                     (answered, case["answer"], case.get("problem"),
                                      case["flags"], case["servo_status"]))
                    for key in ("received", "reply_id"):
                        if key in case:
                            self.assertEqual(report[key], case[key], key)
                    if "text" in case:
                        text = subprocess.run([ARGS.tool, "ping", "--id", str(case["id"]),
                                               "--port", bus.device, *ANSWER_WAIT],
                                              capture_output=True, text=True, timeout=60)
                        self.assertRegex(text.stdout, r"^ID %d answered wrongly at \d+ baud: %s"
                                         % (case["id"], re.escape(case["text"])))

    def test_failure_in_text_names_the_status_bits(self):
        done = self.run_tool("ping", "--id", "5", "--timeout", "20")
        self.assertEqual(done.returncode, 1)
        self.assertRegex(done.stdout, r"^ID 5 did not answer at \d+ baud: status 0x0100 \(Timeout\)")
        # A reply that came is never called silence.
        done = self.run_tool("ping", "--id", "13", *ANSWER_WAIT)
        self.assertRegex(done.stdout, r"^ID 13 answered wrongly at \d+ baud: cut short after 4 bytes")

    def test_version(self):
        done = self.run_tool("--version", port=False)
        self.assertEqual((done.returncode, done.stdout),
                         (0, f"{TOOL[ARGS.protocol]} {ARGS.version}\n"))

    def test_bad_arguments_exit_2(self):
        cases = [
            [],
            ["scan"],                                    # no --port
            ["probe", "--port", "x"],
            ["scan", "ping", "--port", "x"],
            ["--port", "x", "scan"],                     # the command comes first
            ["scan", "--port", "x", "--ids", "9-3"],
            ["scan", "--port", "x", "--ids", "255"],
            ["scan", "--port", "x", "--baud", "0"],
            ["scan", "--port", "x", "--id", "1"],         # an option of another command
            ["scan", "--port", "x", "--bogus"],
            ["scan", "--port", "x", "--json=yes"],
            ["scan", "--port", "x", "--port", "y"],
            ["scan", "--port", "x", "--timeout", "0"],
            ["scan", "--port", "x", "--protocol", "rs" if ARGS.protocol == "b3m" else "b3m"],
            ["ping", "--port", "x"],                     # no --id
            ["ping", "--port", "x", "--id", "255"],      # the broadcast ID answers no ping
            ["ping", "--port", "x", "--id", "1", "--baud", "9600,115200"],
            ["ping", "--port", "x", "--id", "0x1G"],
            ["read", "--port", "x", "--id", "1"],        # no --address
            ["read", "--port", "x", "--id", "255", "--address", "0"],
            ["read", "--port", "x", "--id", "1", "--address", "256"],
            ["read", "--port", "x", "--id", "1", "--address", "0", "--length", "0"],
            ["read", "--port", "x", "--id", "1", "--address", "0", "--length", "248"],
            ["write", "--port", "x", "--id", "1", "--address", "0"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--data", "1", "--word", "2"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--data", "256"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--word", "0x10000"],
            ["write", "--port", "x", "--id", "1", "--address", "0", "--data", ",".join(["0"] * 248)],
            ["ports", "--port", "x"],                    # lists ports, opens none
        ]
        for args in cases:
            with self.subTest(args=args):
                done = self.run_tool(*args, port=False)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertIn("--help", done.stderr)

    def test_messages_for_bad_arguments(self):
        cases = [(["write", "--port", "x", "--id", "1", "--address", "0"],
                  "write needs the bytes to write: --data or --word"),
                 (["scan", "--port", "x", "--id", "1"], "--id is no option of scan"),
                 (["ping", "--port", "x", "--id", "300"], "--id wants a number from 0 to 254"),
                 (["scan", "--port", "x", "--json=1"], "--json takes no value"),
                 (["scan", "--port", "x", "--port", "y"], "--port is given twice"),
                 (["scan", "--port"], "--port wants a value"),
                 (["--port", "x", "scan"], "the command comes first")]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertIn(message, self.run_tool(*args, port=False).stderr)

    def test_help_shows_an_example_of_each_command(self):
        done = self.run_tool("--help", port=False)
        self.assertEqual(done.returncode, 0)
        for command in ["scan", "ping", "read", "write", "ports"]:
            self.assertRegex(done.stdout, rf"(?m)^  {TOOL[ARGS.protocol]} {command} ")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--protocol", choices=["rs", "b3m"], required=True)
    parser.add_argument("--version", required=True, help="what --version is to print")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
