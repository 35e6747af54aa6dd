"""What the server serves: the line, its jobs and its log, and the actions
of the API on them. All of it lives here, not in a page: every tab, and a
tab reloaded, shows the same port, scan, plot and log, and who started
them."""

from __future__ import annotations

import threading
from typing import Any, Dict, Optional

import kovent

from . import __version__, arguments
from .answer import Answer
from .arguments import BadRequest
from .bus import Bus, NotOpen
from .call_log import CallLog
from .plot import Plot, Series
from .reopen import Reopener
from .scan import Scan
from .tabs import Activity, Client

# Which HTTP status a port that did not open gets, by the package's kind.
OPEN_FAILURE_STATUS = {"no_such_device": 404, "busy": 409, "permission_denied": 403}


class Workbench:
    def __init__(self) -> None:
        self.log = CallLog()
        self.bus = Bus(self.log)
        self.scan: Optional[Scan] = None
        self.plot: Optional[Plot] = None
        self.plots_started = 0
        self.activity = Activity()
        self._jobs = threading.Lock()
        self.reopener = Reopener(self.bus).start()

    def shutdown(self) -> None:
        self.reopener.stop()
        if self.scan is not None:
            self.scan.cancel()
            self.scan.wait(2)
        if self.plot is not None:
            self.plot.stop()
        self.bus.close()

    # GET

    def get_state(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        plot = self.plot
        return {"version": __version__, "port": self.bus.state(),
                "rates": arguments.RATES, "protocols": list(arguments.PROTOCOLS),
                "scan": self.scan.report() if self.scan else None,
                "plot": plot.summary() if plot else None,
                "plot_running": bool(plot and plot.running),
                "activity": self.activity.last(), "you": client.tab}

    def get_ports(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        ports = kovent.list_ports()
        return {"ports": [{"device": p.device, "stable_name": p.stable_name, "usb_id": p.usb_id,
                           "manufacturer": p.manufacturer, "product": p.product,
                           "serial_number": p.serial_number, "driver": p.driver,
                           "openable": p.openable, "problem": p.problem} for p in ports]}

    def get_scan(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        if self.scan is None:
            raise Answer(404, {"error": "no scan has been started"})
        return self.scan.report()

    def get_memory(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        id = arguments.servo_id(query)
        address = arguments.address(query)
        length = arguments.integer(query, "length", 1, arguments.MEMORY_SIZE)
        if address + length > arguments.MEMORY_SIZE:
            raise BadRequest("address + length must be at most %d, not %d"
                             % (arguments.MEMORY_SIZE, address + length))
        self.activity.note(client, "reads servo %d" % id)
        data = self.bus.read(id, address, length)
        return {"id": id, "address": address, "bytes": list(data)}

    def get_plot(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        if self.plot is None:
            raise Answer(404, {"error": "no plot has been started"})
        return self.plot.report(arguments.integer(query, "since", 0, 2**53, 0))

    def get_log(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        return {"entries": self.log.since(arguments.integer(query, "since", 0, 2**53, 0))}

    # POST

    def post_open(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        device = arguments.text(body, "device")
        protocol = arguments.protocol(body)
        rate = arguments.rate(body, default=arguments.default_rate(protocol))
        with self._jobs:
            self._stop_jobs()
            self.activity.note(client, "opened %s" % device)
            try:
                self.bus.open(device, protocol, rate)
            except kovent.PortOpenError as error:
                raise Answer(OPEN_FAILURE_STATUS.get(error.kind, 400),
                             {"error": str(error), "kind": error.kind}) from None
            except kovent.LibraryNotFoundError as error:
                raise Answer(503, {"error": str(error), "kind": "no_library"}) from None
        return {"port": self.bus.state()}

    def post_reopen(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        """Opens the last port again, as it was: after its device came back,
        or after a close."""
        with self._jobs:
            self._stop_jobs()
            self.activity.note(client, "reopened %s" % self.bus.device)
            if not self.bus.reopen():
                raise Answer(409, {"error": self.bus.reopen_error, "port": self.bus.state()})
        return {"port": self.bus.state()}

    def post_close(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        with self._jobs:
            self._stop_jobs()
            self.activity.note(client, "closed the port")
            self.bus.close()
        return {"port": self.bus.state()}

    def _stop_jobs(self) -> None:
        if self.scan is not None and self.scan.running:
            self.scan.cancel()
            self.scan.wait(5)
        if self.plot is not None:
            self.plot.stop()

    def post_scan(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        first = arguments.servo_id(body, "first")
        last = arguments.servo_id(body, "last")
        if last < first:
            raise BadRequest("last (%d) must not be below first (%d)" % (last, first))
        rates = None
        if "rates" in body:
            rates = arguments.rate_list(body, protocol=self.bus.protocol or None)
        timeout_ms = arguments.integer(body, "timeout_ms", 1, 1000, 30)
        if not self.bus.state()["open"]:
            raise NotOpen("no port is open: open one first")
        with self._jobs:
            if self.scan is not None and self.scan.running:
                raise Answer(409, {"error": "a scan is running: cancel it first"})
            self.activity.note(client, "scans IDs %d to %d" % (first, last))
            self.scan = Scan(self.bus, list(range(first, last + 1)), rates or [self.bus.rate],
                             timeout_ms, started_by=client.tab).start()
        return self.scan.report()

    def post_scan_cancel(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        if self.scan is None:
            raise Answer(404, {"error": "no scan has been started"})
        self.scan.cancel()
        self.scan.wait(2)
        return self.scan.report()

    def post_write(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        id = arguments.servo_id(body)
        address = arguments.address(body)
        if "bytes" in body:
            data = arguments.byte_list(body, "bytes", arguments.MEMORY_SIZE)
        else:
            width = arguments.integer(body, "width", 1, 2)
            signed = arguments.flag(body, "signed")
            low, high = ((-(1 << (8 * width - 1)), (1 << (8 * width - 1)) - 1) if signed
                         else (0, (1 << (8 * width)) - 1))
            value = arguments.integer(body, "value", low, high)
            data = value.to_bytes(width, "little", signed=signed)
        arguments.write_span(address, len(data), self.bus.protocol)
        self.activity.note(client, "writes servo %d at 0x%02X" % (id, address))
        self.bus.write(id, address, data)
        return {"id": id, "address": address, "bytes": list(data)}

    def post_plot(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        raw = body.get("series")
        if not isinstance(raw, list) or not 1 <= len(raw) <= 8:
            raise BadRequest("series must be a list of 1 to 8 series")
        series = []
        for item in raw:
            if not isinstance(item, dict):
                raise BadRequest("each series must be an object with id, address, width, signed")
            address = arguments.address(item)
            width = arguments.integer(item, "width", 1, 2)
            if address + width > arguments.MEMORY_SIZE:
                raise BadRequest("a %d-byte value cannot start at 0x%02X" % (width, address))
            series.append(Series(arguments.servo_id(item), address, width,
                                 arguments.flag(item, "signed")))
        rate_hz = arguments.number(body, "rate_hz", 0.1, 100)
        if not self.bus.state()["open"]:
            raise NotOpen("no port is open: open one first")
        with self._jobs:
            if self.plot is not None:
                self.plot.stop()
            self.plots_started += 1
            self.activity.note(client, "plots %s" % ", ".join(s.label() for s in series))
            self.plot = Plot(self.bus, series, rate_hz, number=self.plots_started,
                             started_by=client.tab).start()
        return self.plot.report(2**53)

    def post_plot_stop(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        if self.plot is None:
            raise Answer(404, {"error": "no plot has been started"})
        self.plot.stop(client.tab)
        return self.plot.report(2**53)
