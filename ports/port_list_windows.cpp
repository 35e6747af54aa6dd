// The serial ports of a Windows machine, from the system's own device lists:
// the Ports device class through SetupAPI (friendly details, the hardware ID
// with the USB vendor and product, the driver's service), and the serial
// device map in the registry, which also holds ports without a device node
// of their own (some virtual port drivers, and Wine's ports).
#include <windows.h>
// After windows.h, which they need.
#include <cfgmgr32.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "natural_order.h"
#include "open_failure.h"
#include "port_list.h"

namespace ports {
namespace {

// The Ports device class (COM and printer ports), as devguid.h names it;
// spelled out so that no GUID library need be linked.
constexpr GUID kPortsClass = {
    0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// "COM3" stays as it is; COM10 and above are opened as "\\.\COM10".
std::string device_for(const std::string& port_name) {
  const std::string digits = port_name.size() > 3 ? port_name.substr(3) : std::string();
  if (digits.size() >= 2) return "\\\\.\\" + port_name;
  return port_name;
}

bool is_com_name(const std::string& name) {
  if (name.size() < 4 || _strnicmp(name.c_str(), "COM", 3) != 0) return false;
  return std::all_of(name.begin() + 3, name.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// A string (or the first string of a list) property of a device.
std::string device_property(HDEVINFO set, SP_DEVINFO_DATA* info, DWORD property) {
  char buffer[1024];
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyA(set, info, property, &type,
                                         reinterpret_cast<BYTE*>(buffer), sizeof buffer - 2,
                                         nullptr)) {
    return {};
  }
  buffer[sizeof buffer - 2] = buffer[sizeof buffer - 1] = '\0';
  return buffer;
}

// The four hex digits after `key` ("VID_", "PID_") in a hardware ID.
std::string id_after(const std::string& id, const char* key) {
  const std::size_t at = upper(id).find(key);
  if (at == std::string::npos) return {};
  const std::string digits = id.substr(at + 4, 4);
  if (digits.size() != 4 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
      })) {
    return {};
  }
  return lower(digits);
}

// A USB device's serial number is the last part of its instance ID
// ("USB\VID_1A2B&PID_3C4D\EX123456"); an ID that Windows made up for a device
// without one holds '&'. The port may be a child of the USB device (an
// adapter driver's own bus), so its parent is looked at too.
std::string usb_serial(DEVINST instance) {
  for (int level = 0; level < 2; ++level) {
    char id[MAX_DEVICE_ID_LEN + 1];
    if (CM_Get_Device_IDA(instance, id, sizeof id, 0) != CR_SUCCESS) return {};
    const std::string text = id;
    if (upper(text).rfind("USB\\", 0) == 0) {
      const std::string last = text.substr(text.rfind('\\') + 1);
      return last.find('&') == std::string::npos ? last : std::string();
    }
    DEVINST parent;
    if (CM_Get_Parent(&parent, instance, 0) != CR_SUCCESS) return {};
    instance = parent;
  }
  return {};
}

// The port name ("COM3") a Ports-class device was given.
std::string port_name(HDEVINFO set, SP_DEVINFO_DATA* info) {
  HKEY key = SetupDiOpenDevRegKey(set, info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  char name[64] = "";
  DWORD size = sizeof name - 1;
  DWORD type = 0;
  const bool ok = RegQueryValueExA(key, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                                   &size) == ERROR_SUCCESS &&
                  type == REG_SZ;
  RegCloseKey(key);
  name[sizeof name - 1] = '\0';
  return ok ? std::string(name) : std::string();
}

// The latency timer that some USB serial drivers keep among the device's
// parameters, as LatencyTimer; -1 where there is none.
int latency_timer(HDEVINFO set, SP_DEVINFO_DATA* info) {
  HKEY key = SetupDiOpenDevRegKey(set, info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return -1;
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  const bool ok = RegQueryValueExA(key, "LatencyTimer", nullptr, &type,
                                   reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
                  type == REG_DWORD && size == sizeof value && value <= 255;
  RegCloseKey(key);
  return ok ? static_cast<int>(value) : -1;
}

void add_device_class(std::map<std::string, PortInfo>& found) {
  HDEVINFO set = SetupDiGetClassDevsA(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA info{};
  info.cbSize = sizeof info;
  for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
    const std::string name = upper(port_name(set, &info));
    if (!is_com_name(name)) continue;  // printer ports share the class
    PortInfo port;
    port.device = device_for(name);
    port.manufacturer = device_property(set, &info, SPDRP_MFG);
    port.product = device_property(set, &info, SPDRP_DEVICEDESC);
    port.driver = device_property(set, &info, SPDRP_SERVICE);
    port.latency_timer_ms = latency_timer(set, &info);
    const std::string hardware_id = device_property(set, &info, SPDRP_HARDWAREID);
    const std::string vendor = id_after(hardware_id, "VID_");
    const std::string product = id_after(hardware_id, "PID_");
    if (!vendor.empty() && !product.empty()) {
      port.usb_id = vendor + ":" + product;
      port.serial_number = usb_serial(info.DevInst);
    }
    found.emplace(name, std::move(port));
  }
  SetupDiDestroyDeviceInfoList(set);
}

// HKLM\HARDWARE\DEVICEMAP\SERIALCOMM: kernel device name -> "COM3".
void add_device_map(std::map<std::string, PortInfo>& found) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD i = 0;; ++i) {
    char value_name[256];
    DWORD name_size = sizeof value_name;
    char data[64] = "";
    DWORD data_size = sizeof data - 1;
    DWORD type = 0;
    const LONG result = RegEnumValueA(key, i, value_name, &name_size, nullptr, &type,
                                      reinterpret_cast<BYTE*>(data), &data_size);
    if (result == ERROR_NO_MORE_ITEMS) break;
    if (result != ERROR_SUCCESS || type != REG_SZ) continue;
    data[sizeof data - 1] = '\0';
    const std::string name = upper(data);
    if (!is_com_name(name) || found.count(name) != 0) continue;
    PortInfo port;
    port.device = device_for(name);
    found.emplace(name, std::move(port));
  }
  RegCloseKey(key);
}

// Whether the port could be opened for reading and writing now: opened
// exclusively, as the libraries open it, and closed at once. Nothing is
// written and no setting is changed.
void probe(PortInfo& port) {
  const HANDLE h = CreateFileA(port.device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    char text[512];
    port.problem = open_failure_describe(port.device.c_str(), 0, error, text, sizeof text);
    port.openable = false;
    return;
  }
  CloseHandle(h);
  port.openable = true;
}

}  // namespace

std::vector<PortInfo> list_ports() {
  std::map<std::string, PortInfo> found;
  add_device_class(found);
  add_device_map(found);
  std::vector<PortInfo> list;
  for (auto& [name, port] : found) {
    probe(port);
    list.push_back(std::move(port));
  }
  std::sort(list.begin(), list.end(),
            [](const PortInfo& a, const PortInfo& b) { return natural_less(a.device, b.device); });
  return list;
}

// The system's lists have no root to move; tests on Windows read the real ones.
std::vector<PortInfo> list_ports_under(const std::string&) {
  return list_ports();
}

}  // namespace ports
