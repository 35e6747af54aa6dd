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
from .loaded_profile import LoadedProfile, reading
from .memory_file import parse as parse_saved
from .memory_file import saved_now
from .plot import Plot, Series
from .reopen import Reopener
from .restore_plan import plan as restore_plan
from .scan import Scan
from .servo_table import read_table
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
        self.profile = LoadedProfile()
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
                "activity": self.activity.last(), "you": client.tab,
                "profile": self.profile.state()}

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
        return {"id": id, "address": address, "bytes": list(data),
                "fields": self.profile.readings(address, data)}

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
            if "field" in item:
                field = self._profile_field(item["field"])
                series.append(Series(arguments.servo_id(item), field.address, field.width,
                                     field.signed, field))
                continue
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

    # A servo profile, and what it names

    def _profile_field(self, name: Any) -> Any:
        field = self.profile.field(name)
        self.profile.check_protocol(self.profile.need(), self.bus.protocol)
        return field

    def post_profile(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        """Loads the profile the page read from the user's file."""
        if "profile" not in body:
            raise BadRequest("profile is missing")
        name = arguments.text(body, "file", 255) if "file" in body else ""
        self.profile.load(body["profile"], name, self.bus.protocol)
        self.activity.note(client, "loaded the profile %s" % (name or "given"))
        return {"profile": self.profile.state()}

    def post_profile_clear(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        self.profile.clear()
        return {"profile": None}

    def post_field(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        """Writes a field's value in its unit, or with ``check`` only says
        what would be written: the page checks so before it asks to
        confirm."""
        id = arguments.servo_id(body)
        field = self._profile_field(body.get("field"))
        if "value" not in body:
            raise BadRequest("value is missing")
        data = self.profile.raw_for(field, body["value"])
        arguments.write_span(field.address, len(data), self.bus.protocol or "rs")
        answer = {"id": id, "field": field.name, "address": field.address, "bytes": list(data),
                  "text": reading(field, data)["text"]}
        if arguments.flag(body, "check"):
            return answer
        self.activity.note(client, "writes servo %d %s" % (id, field.name))
        self.bus.write(id, field.address, data)
        return answer

    def get_servos(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        """Chosen fields of many servos: ``ids=1,2,5&fields=position,goal``."""
        ids = [arguments.servo_id({"id": part}) for part in
               arguments.text(query, "ids", 1024).split(",")]
        if len(set(ids)) != len(ids) or len(ids) > 64:
            raise BadRequest("ids must name 1 to 64 servos, each once")
        fields = [self._profile_field(name) for name in
                  arguments.text(query, "fields", 1024).split(",")]
        return {"servos": read_table(self.bus, ids, fields), "fields": [f.name for f in fields]}

    # Saving a servo's memory, and restoring it

    def get_saved(self, query: Dict[str, str], client: Client) -> Dict[str, Any]:
        """The servo's whole memory as the file that saves it."""
        id = arguments.servo_id(query)
        self.activity.note(client, "saves servo %d" % id)
        data = self.bus.read(id, 0, arguments.MEMORY_SIZE)
        return saved_now(self.bus.protocol, id, self.bus.rate, data).as_json()

    def post_restore(self, body: Dict[str, Any], client: Client) -> Dict[str, Any]:
        """The differences between the servo and a saved memory; with
        ``apply`` also writes those a restore writes, reads them back and
        names each byte that did not stick."""
        saved = parse_saved(body.get("saved"), body.get("file") if isinstance(
            body.get("file"), str) else "")
        if self.bus.protocol and saved.protocol != self.bus.protocol:
            raise BadRequest("the file holds a %s servo's memory, and the port speaks %s"
                             % (saved.protocol.upper(), self.bus.protocol.upper()))
        id = arguments.servo_id(body) if "id" in body else saved.id
        apply = arguments.flag(body, "apply")
        profile = self.profile.get()
        now = self.bus.read(id, 0, arguments.MEMORY_SIZE)
        differences, writes = restore_plan(saved, now, profile,
                                           arguments.WRITE_END[self.bus.protocol])
        answer: Dict[str, Any] = {"id": id, "differences": differences,
                                  "bytes_to_write": sum(len(d) for _, d in writes),
                                  "profile": profile.name if profile else None,
                                  "applied": False}
        if not apply:
            return answer
        self.activity.note(client, "restores servo %d" % id)
        for address, data in writes:
            self.bus.write(id, address, data)
        after = self.bus.read(id, 0, arguments.MEMORY_SIZE)
        answer["applied"] = True
        answer["did_not_stick"] = [
            {"address": address + i, "wrote": byte, "reads": after[address + i]}
            for address, data in writes for i, byte in enumerate(data)
            if after[address + i] != byte]
        return answer
