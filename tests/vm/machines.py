"""What each guest machine is: its QEMU command, its serial lines and the
virtual bus behind each line's host side.

A line is a USB adapter (QEMU's emulated FTDI chip, ftdi_sio in the guest)
or a 16550 UART (8250 in the guest), whose host side is a servo-sim device.
"""

from dataclasses import dataclass, field


@dataclass
class Line:
    name: str        # the QEMU chardev's and device's id; the guest's checks use it
    guest_device: str
    protocol: str
    usb_port: int = 0  # the xhci port of a USB adapter; 0 for a UART
    serial: str = ""   # the adapter's USB serial number
    uart_index: int = 0
    sim_args: list = field(default_factory=list)

    def device_args(self):
        """QEMU's -device value for this line's adapter or UART."""
        if self.usb_port:
            return {"driver": "usb-serial", "chardev": self.name, "id": self.name,
                    "bus": "xhci.0", "port": str(self.usb_port), "serial": self.serial}
        return {"driver": "isa-serial", "chardev": self.name, "id": self.name,
                "index": str(self.uart_index)}


# Servo 1 holds 0x1234 at address 42; servo 2 takes the checks' writes.
SERVOS = ["--id", "1", "--id", "2", "--memory", "1:42=0x34,0x12"]

LINES = {
    "x86_64": [
        Line("rs_usb", "/dev/ttyUSB0", "rs", usb_port=1, serial="RS-FTDI-1"),
        Line("b3m_usb", "/dev/ttyUSB1", "b3m", usb_port=2, serial="B3M-FTDI-2"),
        Line("rs_uart", "/dev/ttyS1", "rs", uart_index=1),
        Line("b3m_uart", "/dev/ttyS2", "b3m", uart_index=2),
    ],
    # The virt board's one PL011 is the console; the servo lines are USB.
    "aarch64": [
        Line("rs_usb", "/dev/ttyUSB0", "rs", usb_port=1, serial="RS-FTDI-1"),
        Line("b3m_usb", "/dev/ttyUSB1", "b3m", usb_port=2, serial="B3M-FTDI-2"),
    ],
}

CONSOLE = {"x86_64": "ttyS0", "aarch64": "ttyAMA0"}
BOARD = {
    "x86_64": ["-M", "pc"],
    "aarch64": ["-M", "virt", "-cpu", "cortex-a57"],
}


def qemu_command(qemu, arch, kernel, initrd, qmp_socket, devices):
    """`devices`: each line's host device, by line name."""
    command = [qemu, *BOARD[arch], "-accel", "tcg", "-m", "768", "-smp", "2", "-no-reboot",
               "-display", "none", "-monitor", "none", "-serial", "stdio",
               "-kernel", kernel, "-initrd", initrd,
               "-append", f"console={CONSOLE[arch]} quiet loglevel=1 panic=-1",
               "-qmp", f"unix:{qmp_socket},server=on,wait=off",
               "-device", "qemu-xhci,id=xhci"]
    for line in LINES[arch]:
        args = line.device_args()
        driver = args.pop("driver")
        command += ["-chardev", f"serial,id={line.name},path={devices[line.name]}",
                    "-device", ",".join([driver] + [f"{k}={v}" for k, v in args.items()])]
    return command


def rate_survey_servos(plan_lines, device):
    """servo-sim arguments for the line_rates checks of the plan on `device`:
    servo 100 + i at the i-th rate of the check's list, as line_rates.sh
    pings them."""
    args = []
    for words in plan_lines:
        if len(words) < 3 or words[1] != "line_rates.sh" or words[2] != device:
            continue
        rates = [r for r in words[3:] if r != "--"]
        for i, rate in enumerate(rates):
            servo = 100 + i
            args += ["--id", str(servo), "--rate-of", f"{servo}={rate}"]
    return args
