"""The Linux bus tool on a port that does not open: each reason in words, in
text and in JSON, with the same status members as a failed request.

    open_failure_test.py --tool PATH [unittest args]
"""

import argparse
import grp
import json
import os
import shutil
import subprocess
import sys
import unittest

ARGS = None

# Holds the device it is given with an exclusive lock, as an open port does,
# says so, and waits to be stopped.
HOLDER = """
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
fcntl.flock(fd, fcntl.LOCK_EX)
print("held", flush=True)
time.sleep(120)
"""


class PseudoTerminal:
    """A pseudo-terminal whose other end nobody serves: its device opens."""

    def __enter__(self):
        self.master, self.slave = os.openpty()
        self.device = os.ttyname(self.slave)
        return self

    def __exit__(self, *exc):
        os.close(self.slave)
        os.close(self.master)
        return False


class OpenFailureTest(unittest.TestCase):
    def ping(self, device, *prefix):
        command = [*prefix, ARGS.tool, "ping", "--id", "1", "--port", device, "--json"]
        done = subprocess.run(command, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        # Strict UTF-8: whatever bytes the name holds, the report is valid JSON.
        return json.loads(done.stdout.decode("utf-8")), done.stderr.decode("utf-8", "replace")

    def assert_port_failure(self, report, kind):
        self.assertEqual((report["ok"], report["status"], report["flags"], report["servo_status"]),
                         (False, 0x0400, ["PortError"], 0))
        self.assertEqual(report["error_kind"], kind, report["error"])

    def test_port_that_does_not_open(self):
        name = 'no\\such "port'
        report, stderr = self.ping(name)
        self.assertEqual(report["port"], name)
        self.assert_port_failure(report, "no_such_device")
        self.assertIn(name, report["error"])
        self.assertIn(name, stderr)

    def test_missing_device_is_named(self):
        report, stderr = self.ping("/nonexistent")
        self.assert_port_failure(report, "no_such_device")
        self.assertIn("cannot open /nonexistent: no such device", stderr)

    def test_a_name_that_is_not_utf8_still_gives_valid_json(self):
        report, _ = self.ping(b"/tmp/no-such-\xff\xfe-port")
        self.assertEqual(report["port"], "/tmp/no-such-\ufffd\ufffd-port")
        self.assert_port_failure(report, "no_such_device")

    def test_not_a_serial_device(self):
        # /dev/random answers the first terminal request with EINVAL, as a
        # driver refusing a rate does; /dev/null with ENOTTY.
        for device in ("/dev/null", "/dev/random"):
            with self.subTest(device=device):
                report, stderr = self.ping(device)
                self.assert_port_failure(report, "not_a_serial_device")
                self.assertIn(f"cannot open {device}: not a serial device", stderr)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("runuser"),
                         "needs root, to run the tool as the user nobody")
    def test_permission_denied_says_what_to_do(self):
        # As a serial adapter's node is, group dialout with read and write for
        # it: the hint is the command that joins it. With mode 0600 joining
        # would not help, and the hint says so instead.
        cases = [(0o660, "`sudo usermod -aG dialout $USER`"),
                 (0o600, "lets only its owner root use it")]
        for mode, hint in cases:
            with self.subTest(mode=oct(mode)), PseudoTerminal() as pty:
                os.chown(pty.device, 0, grp.getgrnam("dialout").gr_gid)
                os.chmod(pty.device, mode)
                report, stderr = self.ping(pty.device, "runuser", "-u", "nobody", "--")
                self.assert_port_failure(report, "permission_denied")
                self.assertIn(f"cannot open {pty.device}: permission denied", stderr)
                self.assertIn(hint, stderr)
                if mode == 0o600:
                    self.assertNotIn("usermod", stderr)

    def test_device_held_by_another_process_names_it(self):
        with PseudoTerminal() as pty:
            holder = subprocess.Popen([sys.executable, "-c", HOLDER, pty.device],
                                      stdout=subprocess.PIPE, text=True)
            try:
                self.assertEqual(holder.stdout.readline().strip(), "held")
                report, stderr = self.ping(pty.device)
            finally:
                holder.kill()
                holder.wait(timeout=10)
                holder.stdout.close()
        self.assert_port_failure(report, "busy")
        self.assertIn(f"pid {holder.pid}", stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)
