"""A servo-sim bus for the length of a with-block: its pseudo-terminal's path
is `device`, and the bus is stopped on leaving."""

import subprocess

# The --timeout of a request whose result is a servo's answer. The tools'
# defaults (a few ms a ping for scan) are for a bus with the host to itself;
# servo-sim is another process, which a loaded machine (a CPU hog, a
# sanitizer build, Wine) may not run for tens of milliseconds. A result that
# rests on an answer arriving takes its wait from here; one that expects
# silence keeps a short wait, since silence does not depend on the scheduler.
ANSWER_WAIT = ["--timeout", "300"]


class VirtualBus:
    def __init__(self, sim, protocol, *servo_args):
        self._command = [sim, "--protocol", protocol, *servo_args]
        self._process = None
        self.device = None

    def __enter__(self):
        self._process = subprocess.Popen(
            self._command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.device = self._process.stdout.readline().strip()
        if not self.device:
            self._process.wait(timeout=10)
            raise RuntimeError(f"servo-sim did not start: {self._command}")
        return self

    def __exit__(self, *exc):
        self._process.terminate()
        self._process.wait(timeout=10)
        self._process.stdout.close()
        return False
