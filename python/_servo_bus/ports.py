"""The serial ports of this machine, with what a user needs to pick one: the
name to open, a name that survives replugging, the USB adapter behind it,
and whether it can be opened now. The same listing, by the same rules, as
`rs-bus ports` (ports/).

Linux reads sysfs: every tty with hardware behind it. Pseudo-terminals are
not listed (they have no sysfs entry, and every terminal window and remote
login is one; a virtual bus is opened by the path it prints), nor virtual
consoles, nor 8250 ports with no UART found at their address (type 0).
Windows reads the system's own lists: the Ports device class through
SetupAPI and the serial device map in the registry.
"""

from __future__ import annotations

import errno as _errno
import functools
import os
import platform
import re
from dataclasses import dataclass
from typing import List, Optional

from .open_failure import describe


# As ports/port_list.h has it: above this, an adapter's latency timer
# holds up every transaction.
LATENCY_TIMER_WARN_ABOVE_MS = 1


@dataclass
class PortInfo:
    """One serial port. ``device`` is what to open ("/dev/ttyUSB0", "COM3",
    "\\\\.\\COM10"); ``stable_name`` its /dev/serial/by-id name on Linux;
    ``usb_id`` "vendor:product" in lowercase hex ("1a2b:3c4d", with ``vid``
    and ``pid`` as numbers); text fields are empty where unknown. When
    ``openable`` is False, ``problem`` says why, as a failed open would.
    ``latency_timer_ms`` is a USB adapter's latency timer where its driver
    shows it (Linux: ``latency_timer`` in sysfs; Windows: the driver's
    ``LatencyTimer`` value), else None; above 1 ms (``latency_too_high``)
    every transaction waits that long for a reply's last bytes."""

    device: str
    stable_name: str = ""
    usb_id: str = ""
    manufacturer: str = ""
    product: str = ""
    serial_number: str = ""
    driver: str = ""
    openable: bool = False
    problem: str = ""
    latency_timer_ms: Optional[int] = None

    @property
    def latency_too_high(self) -> bool:
        """Whether the adapter holds a reply's last bytes for more than 1 ms
        (``LATENCY_TIMER_WARN_ABOVE_MS``) before it passes them on."""
        return self.latency_timer_ms is not None and \
            self.latency_timer_ms > LATENCY_TIMER_WARN_ABOVE_MS

    @property
    def vid(self) -> Optional[int]:
        """The USB vendor ID as a number (0x1a2b), or None for a port that
        is not on USB."""
        return int(self.usb_id[:4], 16) if self.usb_id else None

    @property
    def pid(self) -> Optional[int]:
        """The USB product ID as a number (0x3c4d), or None for a port that
        is not on USB."""
        return int(self.usb_id[5:], 16) if self.usb_id else None


def natural_less(a: str, b: str) -> bool:
    """Device names in the order people count them: ttyS2 before ttyS10,
    COM9 before COM10 (as ports/natural_order.h orders them)."""
    i = j = 0
    while i < len(a) and j < len(b):
        if a[i].isdigit() and b[j].isdigit():
            ei, ej = i, j
            while ei < len(a) and a[ei].isdigit():
                ei += 1
            while ej < len(b) and b[ej].isdigit():
                ej += 1
            x, y = int(a[i:ei]), int(b[j:ej])
            if x != y:
                return x < y
            i, j = ei, ej
            continue
        if a[i] != b[j]:
            return a[i] < b[j]
        i += 1
        j += 1
    return len(a) - i < len(b) - j


def _natural_sorted(ports: List[PortInfo]) -> List[PortInfo]:
    def compare(x: PortInfo, y: PortInfo) -> int:
        return -1 if natural_less(x.device, y.device) else (
            1 if natural_less(y.device, x.device) else 0)
    return sorted(ports, key=functools.cmp_to_key(compare))


def list_ports(root: Optional[str] = None) -> List[PortInfo]:
    """This machine's serial ports, sorted by device name. On Linux, ``root``
    is a folder holding sys/ and dev/ as / does (for tests); Windows has no
    such root and reads its own lists."""
    if platform.system() == "Windows":
        return _natural_sorted(_windows_ports())
    return _natural_sorted(_linux_ports(root or "/"))


# Linux

def _attribute(path: str) -> str:
    try:
        with open(path, "rb") as f:
            line = f.readline()
    except OSError:
        return ""
    return os.fsdecode(line.rstrip())


def _link_name(path: str) -> str:
    try:
        return os.path.basename(os.readlink(path))
    except OSError:
        return ""


def _usb_id_part(text: str) -> str:
    if not text or len(text) > 4 or not re.fullmatch(r"[0-9A-Fa-f]+", text):
        return ""
    return text.lower().rjust(4, "0")


def _dev_name(tty: str) -> str:
    try:
        with open(os.path.join(tty, "uevent"), "rb") as f:
            for line in f:
                if line.startswith(b"DEVNAME="):
                    return os.fsdecode(line[8:].rstrip(b"\n"))
    except OSError:
        pass
    return os.path.basename(tty)


def _within(path: str, folder: str) -> bool:
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def _driving_device(tty: str, devices: str) -> str:
    # Past the serial core's own port and controller devices, which newer
    # kernels put between a tty and the device that drives it.
    device = os.path.realpath(os.path.join(tty, "device"))
    while (_link_name(os.path.join(device, "subsystem")) == "serial-base"
           and _within(os.path.dirname(device), devices) and os.path.dirname(device) != devices):
        device = os.path.dirname(device)
    return device


def _usb_device(device: str, devices: str) -> Optional[str]:
    while _within(device, devices) and device != devices:
        if os.path.exists(os.path.join(device, "idVendor")):
            return device
        device = os.path.dirname(device)
    return None


def _latency_timer(device: str) -> Optional[int]:
    # The USB serial drivers that have one show it beside their port.
    text = _attribute(os.path.join(device, "latency_timer"))
    return int(text) if re.fullmatch(r"[0-9]{1,3}", text) else None


def _stable_name(root: str, name: str) -> str:
    by_id = os.path.join(root, "dev/serial/by-id")
    node = os.path.normpath(os.path.join(root, "dev", name))
    try:
        entries = os.listdir(by_id)
    except OSError:
        return ""
    names = []
    for entry in entries:
        link = os.path.join(by_id, entry)
        try:
            target = os.readlink(link)
        except OSError:
            continue
        resolved = (os.path.join(root, target.lstrip("/")) if os.path.isabs(target)
                    else os.path.join(by_id, target))
        if os.path.normpath(resolved) == node:
            names.append("/dev/serial/by-id/" + entry)
    return min(names) if names else ""


def _probe(node: str, port: PortInfo) -> None:
    # The open a library makes, and its exclusive lock, tried and undone at
    # once: nothing is written and no setting is changed.
    import fcntl
    error = 0
    try:
        fd = os.open(node, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError as failure:
        error = failure.errno or 0
    else:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError as failure:
            error = _errno.EBUSY if failure.errno == _errno.EWOULDBLOCK else (failure.errno or 0)
        finally:
            os.close(fd)
    port.openable = error == 0
    if not port.openable:
        port.problem = describe(node, 0, error)


def _linux_ports(root: str) -> List[PortInfo]:
    devices = os.path.realpath(os.path.join(root, "sys/devices"))
    classes = os.path.join(root, "sys/class/tty")
    try:
        entries = os.listdir(classes)
    except OSError:
        return []
    found = []
    for entry in entries:
        tty = os.path.realpath(os.path.join(classes, entry))
        if not os.path.exists(os.path.join(tty, "device")):
            continue  # consoles, ptmx
        if _attribute(os.path.join(tty, "type")) == "0":
            continue  # an 8250 port with no UART behind it
        name = _dev_name(tty)
        port = PortInfo(device="/dev/" + name)
        device = _driving_device(tty, devices)
        port.driver = _link_name(os.path.join(device, "driver"))
        port.latency_timer_ms = _latency_timer(device)
        usb = _usb_device(device, devices)
        if usb is not None:
            vendor = _usb_id_part(_attribute(os.path.join(usb, "idVendor")))
            product = _usb_id_part(_attribute(os.path.join(usb, "idProduct")))
            if vendor and product:
                port.usb_id = vendor + ":" + product
            port.manufacturer = _attribute(os.path.join(usb, "manufacturer"))
            port.product = _attribute(os.path.join(usb, "product"))
            port.serial_number = _attribute(os.path.join(usb, "serial"))
        port.stable_name = _stable_name(root, name)
        _probe(os.path.join(root, "dev", name), port)
        found.append(port)
    return found


# Windows

def _device_for(port_name: str) -> str:
    # COM10 and above are opened as "\\.\COM10".
    return "\\\\.\\" + port_name if len(port_name) > 4 else port_name


def _is_com_name(name: str) -> bool:
    return re.fullmatch(r"COM[0-9]+", name) is not None


def _windows_ports() -> List[PortInfo]:
    found = {}
    try:
        _add_device_class(found)
    except (OSError, AttributeError, ValueError):
        pass  # the registry's map below still names the ports
    _add_device_map(found)
    ports = list(found.values())
    for port in ports:
        _probe_windows(port)
    return ports


def _add_device_map(found: dict) -> None:
    import winreg  # type: ignore[import]
    try:
        key = winreg.OpenKey(winreg.HKEY_LOCAL_MACHINE, r"HARDWARE\DEVICEMAP\SERIALCOMM")
    except OSError:
        return
    with key:
        index = 0
        while True:
            try:
                _, data, kind = winreg.EnumValue(key, index)
            except OSError:
                break
            index += 1
            name = str(data).upper() if kind == winreg.REG_SZ else ""
            if _is_com_name(name) and name not in found:
                found[name] = PortInfo(device=_device_for(name))


def _add_device_class(found: dict) -> None:
    import ctypes
    from ctypes import wintypes

    setupapi = ctypes.WinDLL("setupapi", use_last_error=True)  # type: ignore[attr-defined]
    advapi32 = ctypes.WinDLL("advapi32", use_last_error=True)  # type: ignore[attr-defined]

    class GUID(ctypes.Structure):
        _fields_ = [("Data1", wintypes.DWORD), ("Data2", wintypes.WORD),
                    ("Data3", wintypes.WORD), ("Data4", ctypes.c_ubyte * 8)]

    class SP_DEVINFO_DATA(ctypes.Structure):
        _fields_ = [("cbSize", wintypes.DWORD), ("ClassGuid", GUID),
                    ("DevInst", wintypes.DWORD), ("Reserved", ctypes.c_size_t)]

    # The Ports device class (COM and printer ports).
    ports_class = GUID(0x4D36E978, 0xE325, 0x11CE,
                       (ctypes.c_ubyte * 8)(0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18))
    DIGCF_PRESENT, DICS_FLAG_GLOBAL, DIREG_DEV, KEY_READ = 0x2, 0x1, 0x1, 0x20019
    REG_DWORD = 4
    SPDRP_DEVICEDESC, SPDRP_HARDWAREID, SPDRP_SERVICE, SPDRP_MFG = 0x0, 0x1, 0x4, 0xB
    invalid = ctypes.c_void_p(-1).value

    get_class_devs = setupapi.SetupDiGetClassDevsW
    get_class_devs.restype = ctypes.c_void_p
    get_class_devs.argtypes = [ctypes.POINTER(GUID), wintypes.LPCWSTR, wintypes.HWND,
                               wintypes.DWORD]
    enum_info = setupapi.SetupDiEnumDeviceInfo
    enum_info.restype = wintypes.BOOL
    enum_info.argtypes = [ctypes.c_void_p, wintypes.DWORD, ctypes.POINTER(SP_DEVINFO_DATA)]
    get_property = setupapi.SetupDiGetDeviceRegistryPropertyW
    get_property.restype = wintypes.BOOL
    get_property.argtypes = [ctypes.c_void_p, ctypes.POINTER(SP_DEVINFO_DATA), wintypes.DWORD,
                             ctypes.POINTER(wintypes.DWORD), ctypes.c_void_p, wintypes.DWORD,
                             ctypes.POINTER(wintypes.DWORD)]
    open_key = setupapi.SetupDiOpenDevRegKey
    open_key.restype = ctypes.c_void_p
    open_key.argtypes = [ctypes.c_void_p, ctypes.POINTER(SP_DEVINFO_DATA), wintypes.DWORD,
                         wintypes.DWORD, wintypes.DWORD, wintypes.DWORD]
    destroy = setupapi.SetupDiDestroyDeviceInfoList
    destroy.argtypes = [ctypes.c_void_p]
    get_instance_id = setupapi.SetupDiGetDeviceInstanceIdW
    get_instance_id.restype = wintypes.BOOL
    get_instance_id.argtypes = [ctypes.c_void_p, ctypes.POINTER(SP_DEVINFO_DATA),
                                wintypes.LPWSTR, wintypes.DWORD, ctypes.POINTER(wintypes.DWORD)]
    query_value = advapi32.RegQueryValueExW
    query_value.restype = wintypes.LONG
    query_value.argtypes = [ctypes.c_void_p, wintypes.LPCWSTR, ctypes.c_void_p,
                            ctypes.POINTER(wintypes.DWORD), ctypes.c_void_p,
                            ctypes.POINTER(wintypes.DWORD)]
    close_key = advapi32.RegCloseKey
    close_key.argtypes = [ctypes.c_void_p]

    def text_property(info, prop) -> str:
        buffer = ctypes.create_unicode_buffer(1024)
        if not get_property(devices, ctypes.byref(info), prop, None, buffer,
                            ctypes.sizeof(buffer) - 4, None):
            return ""
        return buffer.value  # the first string of a list

    def latency_timer(info) -> Optional[int]:
        # Some USB serial drivers keep it among the device's parameters.
        key = open_key(devices, ctypes.byref(info), DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ)
        if key is None or key == invalid:
            return None
        try:
            value = wintypes.DWORD(0)
            kind = wintypes.DWORD(0)
            size = wintypes.DWORD(ctypes.sizeof(value))
            if query_value(key, "LatencyTimer", None, ctypes.byref(kind), ctypes.byref(value),
                           ctypes.byref(size)) != 0 or kind.value != REG_DWORD:
                return None
            return value.value if value.value <= 255 else None
        finally:
            close_key(key)

    def port_name(info) -> str:
        key = open_key(devices, ctypes.byref(info), DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ)
        if key is None or key == invalid:
            return ""
        try:
            buffer = ctypes.create_unicode_buffer(64)
            size = wintypes.DWORD(ctypes.sizeof(buffer) - 2)
            if query_value(key, "PortName", None, None, buffer, ctypes.byref(size)) != 0:
                return ""
            return buffer.value
        finally:
            close_key(key)

    devices = get_class_devs(ctypes.byref(ports_class), None, None, DIGCF_PRESENT)
    if devices is None or devices == invalid:
        return
    try:
        index = 0
        while True:
            info = SP_DEVINFO_DATA()
            info.cbSize = ctypes.sizeof(SP_DEVINFO_DATA)
            if not enum_info(devices, index, ctypes.byref(info)):
                break
            index += 1
            name = port_name(info).upper()
            if not _is_com_name(name):
                continue  # printer ports share the class
            port = PortInfo(device=_device_for(name),
                            manufacturer=text_property(info, SPDRP_MFG),
                            product=text_property(info, SPDRP_DEVICEDESC),
                            driver=text_property(info, SPDRP_SERVICE),
                            latency_timer_ms=latency_timer(info))
            hardware_id = text_property(info, SPDRP_HARDWAREID).upper()
            vendor = re.search(r"VID_([0-9A-F]{4})", hardware_id)
            product = re.search(r"PID_([0-9A-F]{4})", hardware_id)
            if vendor and product:
                port.usb_id = "%s:%s" % (vendor.group(1).lower(), product.group(1).lower())
                instance = ctypes.create_unicode_buffer(512)
                if get_instance_id(devices, ctypes.byref(info), instance, 512, None):
                    # "USB\VID_1A2B&PID_3C4D\EX123456": a serial number that
                    # Windows made up holds '&'.
                    parts = instance.value.split("\\")
                    if parts[0].upper() == "USB" and "&" not in parts[-1]:
                        port.serial_number = parts[-1]
            found[name] = port
    finally:
        destroy(devices)


def _probe_windows(port: PortInfo) -> None:
    import ctypes
    from ctypes import wintypes
    kernel32 = ctypes.WinDLL("kernel32", use_last_error=True)  # type: ignore[attr-defined]
    create = kernel32.CreateFileW
    create.restype = ctypes.c_void_p
    create.argtypes = [wintypes.LPCWSTR, wintypes.DWORD, wintypes.DWORD, ctypes.c_void_p,
                       wintypes.DWORD, wintypes.DWORD, ctypes.c_void_p]
    kernel32.CloseHandle.argtypes = [ctypes.c_void_p]
    GENERIC_READ_WRITE, OPEN_EXISTING = 0xC0000000, 3
    handle = create(port.device, GENERIC_READ_WRITE, 0, None, OPEN_EXISTING, 0, None)
    if handle is None or handle == ctypes.c_void_p(-1).value:
        error = ctypes.get_last_error()  # type: ignore[attr-defined]
        port.openable = False
        port.problem = describe(port.device, 0, error, system="Windows")
        return
    kernel32.CloseHandle(handle)
    port.openable = True
