"""Boots one guest machine once and runs its plan: starts a virtual bus for
each of its serial lines, boots QEMU with the lines' adapters, answers the
guest's requests to pull an adapter out and plug it back in (through QMP),
and cuts the guest's console into one result per check in the results
folder, which the per-check tests read (check_result.py).

    vm_run.py --arch A --qemu PATH --kernel K --initrd I --sim PATH
              --plan FILE --results DIR --bound SECONDS

Every process it starts ends with it: QEMU and the buses are killed at the
bound, on any error, and by the kernel if this runner itself is killed.
Exit status 0 once the guest ran, whether or not it finished: the test
"finished" (check_result.py) says whether it powered off in time.
"""

import argparse
import ctypes
import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time

import console
import machines
from qmp import Qmp, QmpError

PR_SET_PDEATHSIG = 1


def die_with_parent():
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start(command, **kwargs):
    return subprocess.Popen(command, preexec_fn=die_with_parent, **kwargs)


def stop(process, grace=5.0):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_bus(sim, line, extra, results):
    """A servo-sim for the line, its trace in results/sim-NAME.trace; its
    device path."""
    trace_path = os.path.join(results, f"sim-{line.name}.trace")
    trace = open(trace_path, "w")
    process = start([sim, "--protocol", line.protocol, "--trace", *machines.SERVOS, *extra],
                    stdout=trace, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    trace.close()
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        with open(trace_path) as f:
            first = f.readline()
        if first.endswith("\n"):
            return process, first.strip()
        if process.poll() is not None:
            break
        time.sleep(0.02)
    raise RuntimeError(f"servo-sim for {line.name} gave no device: {open(trace_path).read()}")


def flush_line(device):
    """Drops what waits in either direction of a virtual bus's line."""
    fd = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
    try:
        termios.tcflush(fd, termios.TCIOFLUSH)
    finally:
        os.close(fd)


class Guest:
    def __init__(self, args, lines, devices, buses, qmp_socket):
        self.args = args
        self.lines = {line.name: line for line in lines}
        self.devices = devices
        self.buses = buses
        self.process = start(machines.qemu_command(args.qemu, args.arch, args.kernel, args.initrd,
                                                   qmp_socket, devices),
                             stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
        self.console = open(os.path.join(args.results, "console.log"), "wb")
        try:
            self.qmp = Qmp(qmp_socket)
        except (OSError, QmpError):
            stop(self.process)
            self.console.write(self.process.stdout.read())
            self.console.close()
            raise

    def request(self, words):
        """A guest's "@@vm request unplug|plug LINE [DELAY_MS]"."""
        what, name = words[0], words[1]
        line = self.lines[name]
        if len(words) > 2:
            time.sleep(int(words[2]) / 1000)
        # QEMU 7.2 can crash (in usb_wakeup) when bytes from the host side
        # reach a USB serial adapter as it is removed. So the line's bus is
        # paused first: the guest's call in flight then waits for its reply
        # when the adapter goes, as on a real bus whose adapter is pulled.
        # The bus resumes, its line emptied, as the adapter comes back.
        if what == "unplug":
            self.buses[name].send_signal(signal.SIGSTOP)
            time.sleep(0.05)
            self.qmp.command("device_del", id=name)
            self.qmp.wait_event("DEVICE_DELETED", 10, device=name)
        elif what == "plug":
            flush_line(self.devices[name])
            self.buses[name].send_signal(signal.SIGCONT)
            self.qmp.command("device_add", **line.device_args())
        self.note(f"host: {what} {name} done")

    def note(self, text):
        self.console.write(f"@@host {text}\n".encode())
        self.console.flush()

    def run(self, bound):
        """Copies the console until the guest powers off or the bound; the
        guest's end: "done", "hung" or "ended early"."""
        deadline = time.monotonic() + bound
        pending = b""
        done = False
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                self.note(f"the guest did not finish within {bound} s: killed")
                return "hung"
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if not ready:
                continue
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                self.process.wait()
                return "done" if done else "ended early"
            self.console.write(chunk)
            self.console.flush()
            pending += chunk
            *whole, pending = pending.split(b"\n")
            for raw in whole:
                text = raw.decode(errors="replace").strip()
                if text.startswith("@@vm request "):
                    try:
                        self.request(text.split()[2:])
                    except (QmpError, OSError, KeyError, IndexError) as error:
                        self.note(f"request failed: {text}: {error}")
                elif text == "@@vm done":
                    done = True

    def close(self):
        self.qmp.close()
        if self.process.poll() is not None and self.process.returncode != 0:
            self.note(f"QEMU ended by itself, exit status {self.process.returncode}")
        stop(self.process)
        self.console.close()


def main():
    parser = argparse.ArgumentParser()
    for name in ["arch", "qemu", "kernel", "initrd", "sim", "plan", "results"]:
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--bound", type=float, required=True)
    args = parser.parse_args()

    os.makedirs(args.results, exist_ok=True)
    for old in os.listdir(args.results):
        os.remove(os.path.join(args.results, old))
    with open(args.plan) as f:
        plan = [line.split() for line in f if line.strip() and not line.startswith("#")]

    lines = machines.LINES[args.arch]
    with open(os.path.join(args.results, "lines"), "w") as f:
        f.writelines(f"{line.guest_device} {line.name}\n" for line in lines)
    buses, guest, end = {}, None, "not started"
    started = time.monotonic()
    try:
        with tempfile.TemporaryDirectory(prefix="servo-vm-") as private:
            devices = {}
            for line in lines:
                process, device = start_bus(args.sim, line,
                                            machines.rate_survey_servos(plan, line.guest_device),
                                            args.results)
                buses[line.name] = process
                devices[line.name] = device
            guest = Guest(args, lines, devices, buses, os.path.join(private, "qmp"))
            end = guest.run(args.bound)
    except (OSError, RuntimeError, QmpError) as error:
        end = f"could not run: {type(error).__name__}: {error}"
    finally:
        if guest is not None:
            guest.close()
        for process in buses.values():
            process.send_signal(signal.SIGCONT)
            stop(process)
    seconds = time.monotonic() - started
    console.split(args.results, end, seconds)
    if end != "done":
        # Each check's own test fails with what the guest printed; this one
        # fails only when there is nothing for them to read.
        print(f"The {args.arch} guest: {end} after {seconds:.0f} s. Its console:")
        print(console.tail(args.results))
        return 0 if os.path.exists(os.path.join(args.results, "console.log")) else 1
    print(f"The {args.arch} guest ran its plan in {seconds:.0f} s.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
