"""`ports` of the Linux bus tool on this machine: the listing as JSON and as
text, without any servo port.

    ports_command_test.py --tool PATH [unittest args]
"""

import argparse
import json
import subprocess
import sys
import unittest

ARGS = None
FIELDS = {"device": str, "stable_name": str, "usb_id": str, "manufacturer": str, "product": str,
          "serial_number": str, "driver": str, "openable": bool, "problem": str,
          "latency_timer_ms": (int, type(None))}


class PortsCommandTest(unittest.TestCase):
    def run_tool(self, *args):
        done = subprocess.run([ARGS.tool, "ports", *args], capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_json_lists_every_port_with_its_fields(self):
        report = json.loads(self.run_tool("--json").decode("utf-8"))
        self.assertEqual((report["command"], report["ok"]), ("ports", True))
        self.assertNotIn("port", report)
        for port in report["ports"]:
            with self.subTest(port=port.get("device")):
                self.assertEqual(set(port), set(FIELDS))
                for key, value in port.items():
                    self.assertIsInstance(value, FIELDS[key], key)
                self.assertTrue(port["device"])
                # Why a port cannot be opened is given exactly when it cannot.
                self.assertEqual(port["openable"], port["problem"] == "")

    def test_text_names_the_same_devices(self):
        devices = [p["device"] for p in json.loads(self.run_tool("--json"))["ports"]]
        text = self.run_tool().decode("utf-8", "replace")
        if not devices:
            self.assertEqual(text, "no serial port found\n")
        named = [line.split()[0] for line in text.splitlines() if not line.startswith(" ")]
        self.assertEqual(named, devices if devices else ["no"])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
