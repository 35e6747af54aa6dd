/*
 * Lists the machine's serial ports and prints each as a JSON object or as text. run_ports asks
 * ports::list_ports once, then hands each entry to port_json or port_text, as options.json
 * decides. Both treat a negative latency timer as no value: the JSON keeps the key with null, the
 * text drops the line. The result is kSuccess even when no port is found or none opens, so a
 * caller must look at the output to learn that.
 */
#include "ports_command.h"

#include <string>

#include "port_list.h"
#include "report.h"

namespace bus_tool {

namespace {

Json port_json(const ports::PortInfo& port) {
  Json json;
  json["device"] = port.device;
  json["stable_name"] = port.stable_name;
  json["usb_id"] = port.usb_id;
  json["manufacturer"] = port.manufacturer;
  json["product"] = port.product;
  json["serial_number"] = port.serial_number;
  json["driver"] = port.driver;
  if (port.latency_timer_ms >= 0) {
    json["latency_timer_ms"] = port.latency_timer_ms;
  } else {
    json["latency_timer_ms"] = nullptr;
  }
  json["openable"] = port.openable;
  json["problem"] = port.problem;
  return json;
}

// "/dev/ttyUSB0  1a2b:3c4d Example maker USB serial (usbserial)", then the stable
// name and, when it cannot be opened now, why, each on a line of its own.
std::string port_text(const ports::PortInfo& port) {
  std::string text = port.device;
  // Gathered apart so that a port with nothing known beyond its device gets no trailing blanks.
  std::string about;
  const auto add = [&](const std::string& part) {
    if (part.empty()) return;
    if (!about.empty()) about += ' ';
    about += part;
  };
  add(port.usb_id);
  add(port.manufacturer);
  add(port.product);
  if (!port.serial_number.empty()) add("serial " + port.serial_number);
  if (!port.driver.empty()) add("(" + port.driver + ")");
  if (!about.empty()) text += "  " + about;
  if (!port.stable_name.empty()) text += "\n    also " + port.stable_name;
  if (port.latency_timer_ms >= 0) {
    text += "\n    latency timer " + std::to_string(port.latency_timer_ms) + " ms";
    // At the threshold itself nothing is added; only a larger timer gets the advice.
    if (port.latency_timer_ms > ports::kLatencyTimerWarnAboveMs) {
      text +=
          ": every transaction waits that long for a reply's last bytes; lower it to 1 ms "
          "(docs/real-hardware.md says how)";
    }
  }
  if (!port.openable) {
    text += "\n    cannot be opened now";
    if (!port.problem.empty()) text += ": " + port.problem;
  }
  return text;
}

}  // namespace

int run_ports(const Options& options, const BusProtocol& protocol) {
  const std::vector<ports::PortInfo> found = ports::list_ports();
  if (options.json) {
    Json json = report_header(options, protocol);
    // Set to an array first, so that a machine without ports still gives "ports" as [].
    json["ports"] = Json::array();
    for (const ports::PortInfo& port : found) json["ports"].push_back(port_json(port));
    print_json(std::move(json), true);
  } else if (found.empty()) {
    print_line("no serial port found");
  } else {
    for (const ports::PortInfo& port : found) print_line(port_text(port));
  }
  // An empty list is an answer too: the command itself did not fail.
  return kSuccess;
}

}  // namespace bus_tool
