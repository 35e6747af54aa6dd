// The serial ports of this machine, with what a user needs to pick one: the
// name to open, a name that survives replugging, the USB adapter behind it,
// and whether it can be opened right now.
#pragma once

#include <string>
#include <vector>

namespace ports {

struct PortInfo {
  std::string device;       // what to open: "/dev/ttyUSB0", "COM3"
  std::string stable_name;  // Linux: /dev/serial/by-id/...; empty if none
  std::string usb_id;       // "1a2b:3c4d" (vendor:product, 4 lowercase hex digits each); empty
                            // if not USB
  std::string manufacturer, product, serial_number, driver;  // empty where unknown
  // A USB adapter's latency timer in milliseconds: how long it holds bytes
  // that came before it sends them on, where its driver shows the setting
  // (Linux: latency_timer in sysfs; Windows: the driver's LatencyTimer
  // value); -1 where it does not.
  int latency_timer_ms = -1;
  bool openable = false;  // could be opened for reading and writing now
  std::string problem;  // when not openable: why, in words (same wording as open_failure_describe)
};

// This machine's ports, sorted by device name (ttyS2 before ttyS10). Linux:
// every tty in sysfs with hardware behind it; pseudo-terminals have no sysfs
// entry and are not listed (a virtual bus is opened by the path it prints),
// nor are virtual consoles or serial ports with no UART found behind them.
// Windows: the Ports device class and the serial device map. Whether a port
// is openable is tried by opening it and closing it at once; nothing is
// written and no setting is changed.
std::vector<PortInfo> list_ports();

// Linux: the ports of a tree holding sys/ and dev/ as / does (tests). On
// Windows the root is ignored and the system's own lists are read.
std::vector<PortInfo> list_ports_under(const std::string& root);

// Above this every transaction waits for the adapter's timer: a reply's last
// bytes sit in the adapter until it runs out.
inline constexpr int kLatencyTimerWarnAboveMs = 1;

}  // namespace ports
