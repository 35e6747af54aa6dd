// The serial ports of a Linux machine, from sysfs: every tty the kernel
// knows with real hardware behind it, the USB device it belongs to, and its
// stable name under /dev/serial/by-id.
//
// Pseudo-terminals are not listed: they have no sysfs entry, and every
// terminal window and remote login is one. A virtual bus is opened by the
// path it prints. Virtual consoles (no device behind them) and 8250 ports
// with no UART found at their address (type 0) are left out too.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "natural_order.h"
#include "open_failure.h"
#include "port_list.h"

namespace fs = std::filesystem;

namespace ports {
namespace {

// The first line of a sysfs attribute, without trailing white space; empty
// when it cannot be read.
std::string attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
  return line;
}

// The name a link points at, without its folder: a driver's or a bus's name.
std::string link_name(const fs::path& link) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(link, ec);
  return ec ? std::string() : target.filename().string();
}

// A USB ID as four lowercase hex digits; empty if it is not one.
std::string usb_id_part(std::string text) {
  if (text.empty() || text.size() > 4) return {};
  for (char& c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return std::string(4 - text.size(), '0') + text;
}

// DEVNAME from the tty's uevent: its name under /dev.
std::string dev_name(const fs::path& tty) {
  std::ifstream in(tty / "uevent");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("DEVNAME=", 0) == 0) return line.substr(8);
  }
  return tty.filename().string();
}

bool within(const fs::path& path, const fs::path& folder) {
  const auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// The device that drives a tty: its parent, past the serial core's own
// port and controller devices, which newer kernels put in between.
fs::path driving_device(const fs::path& tty, const fs::path& devices) {
  std::error_code ec;
  fs::path device = fs::canonical(tty / "device", ec);
  if (ec) return {};
  while (link_name(device / "subsystem") == "serial-base" && device.has_parent_path() &&
         within(device.parent_path(), devices) && device.parent_path() != devices) {
    device = device.parent_path();
  }
  return device;
}

// The USB device a tty belongs to: the first folder above it with a vendor ID.
std::optional<fs::path> usb_device(fs::path device, const fs::path& devices) {
  std::error_code ec;
  for (; within(device, devices) && device != devices; device = device.parent_path()) {
    if (fs::exists(device / "idVendor", ec)) return device;
  }
  return std::nullopt;
}

// The latency timer that some USB serial drivers show beside their port;
// -1 where there is none.
int latency_timer(const fs::path& device) {
  const std::string text = attribute(device / "latency_timer");
  if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return -1;
  }
  return std::stoi(text);
}

// The /dev/serial/by-id links that point at dev/<name>.
std::string stable_name(const fs::path& root, const std::string& name) {
  const fs::path by_id = root / "dev/serial/by-id";
  const fs::path node = (root / "dev" / name).lexically_normal();
  std::error_code ec;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(by_id, ec)) {
    std::error_code link_ec;
    const fs::path target = fs::read_symlink(entry.path(), link_ec);
    if (link_ec) continue;
    const fs::path resolved =
        target.is_absolute() ? root / target.relative_path() : entry.path().parent_path() / target;
    if (resolved.lexically_normal() == node) {
      names.push_back("/dev/serial/by-id/" + entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : names.front();
}

// Whether the port could be opened for reading and writing now: the open a
// library makes, and its exclusive lock, tried and undone at once. Nothing
// is written and no setting is changed.
void probe(const fs::path& node, PortInfo& port) {
  const int fd = open(node.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int error = fd < 0 ? errno : 0;
  if (fd >= 0) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) error = errno == EWOULDBLOCK ? EBUSY : errno;
    close(fd);
  }
  port.openable = error == 0;
  if (!port.openable) {
    char text[512];
    port.problem = open_failure_describe(node.c_str(), 0, static_cast<std::uint32_t>(error), text,
                                         sizeof text);
  }
}

}  // namespace

std::vector<PortInfo> list_ports_under(const std::string& root_text) {
  const fs::path root = root_text.empty() ? fs::path("/") : fs::path(root_text);
  std::error_code ec;
  const fs::path devices = fs::weakly_canonical(root / "sys/devices", ec);
  std::vector<PortInfo> found;
  for (const auto& entry : fs::directory_iterator(root / "sys/class/tty", ec)) {
    std::error_code entry_ec;
    const fs::path tty = fs::canonical(entry.path(), entry_ec);
    if (entry_ec || !fs::exists(tty / "device", entry_ec)) continue;  // consoles, ptmx
    const std::string type = attribute(tty / "type");
    if (type == "0") continue;  // an 8250 port with no UART behind it

    PortInfo port;
    const std::string name = dev_name(tty);
    port.device = "/dev/" + name;
    const fs::path device = driving_device(tty, devices);
    port.driver = link_name(device / "driver");
    port.latency_timer_ms = latency_timer(device);
    if (const auto usb = usb_device(device, devices)) {
      const std::string vendor = usb_id_part(attribute(*usb / "idVendor"));
      const std::string product = usb_id_part(attribute(*usb / "idProduct"));
      if (!vendor.empty() && !product.empty()) {
        port.usb_id = vendor;
        port.usb_id.append(1, ':').append(product);
      }
      port.manufacturer = attribute(*usb / "manufacturer");
      port.product = attribute(*usb / "product");
      port.serial_number = attribute(*usb / "serial");
    }
    port.stable_name = stable_name(root, name);
    probe(root / "dev" / name, port);
    found.push_back(std::move(port));
  }
  std::sort(found.begin(), found.end(),
            [](const PortInfo& a, const PortInfo& b) { return natural_less(a.device, b.device); });
  return found;
}

std::vector<PortInfo> list_ports() {
  return list_ports_under("/");
}

}  // namespace ports
