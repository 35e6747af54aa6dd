// ports_wine_test PORT: the Windows port listing and the open-failure texts
// under Wine. PORT ("\\.\COM13") is a virtual bus that run_on_bus.sh
// registered the way Wine registers a serial port, so that it stands in the
// system's device map. Wine opens any port it has mapped, even to a missing
// device, so a port that cannot be opened is not provoked here.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "harness.h"
#include "natural_order.h"
#include "open_failure.h"
#include "port_list.h"

using wine_test::check;

namespace {

// The result becomes a std::string before `out` goes out of scope, so callers can keep the text.
std::string describe(const char* device, std::int32_t baud, DWORD error) {
  char out[512];
  return open_failure_describe(device, baud, error, out, sizeof out);
}

// Searching backwards from position 0 can match only at the very start, so the rest of the text is
// not scanned.
bool starts_with(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Accepts just the spelling that CreateFile needs. "COM9" has one digit and no prefix, and
// "\\.\COM13" has two digits and the prefix, so both pass; "COM13" and "\\.\COM9" fail on the last
// line. The 7 and 3 skip "\\.\COM" and "COM".
bool com_device(const std::string& device) {
  const bool prefixed = starts_with(device, "\\\\.\\COM");
  const std::string digits = device.substr(prefixed ? 7 : 3);
  if (!prefixed && !starts_with(device, "COM")) return false;
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  return prefixed == (digits.size() >= 2);  // COM10 and above need the prefix
}

// Exact match on the device name. The pointer leads into `list`, so it holds only while that
// vector lives unchanged; null means not found.
const ports::PortInfo* find(const std::vector<ports::PortInfo>& list, const std::string& device) {
  for (const auto& p : list) {
    if (p.device == device) return &p;
  }
  return nullptr;
}

void check_listing(const std::string& bus) {
  wine_test::group("the port listing");
  const auto list = ports::list_ports();
  check(!list.empty(), "lists %u port(s)", static_cast<unsigned>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& p = list[i];
    std::printf("     %s  usb %s  driver %s  %s%s\n", p.device.c_str(),
                p.usb_id.empty() ? "-" : p.usb_id.c_str(),
                p.driver.empty() ? "-" : p.driver.c_str(),
                p.openable ? "openable" : "not openable: ", p.problem.c_str());
    check(com_device(p.device), "%s is a name to open as it stands", p.device.c_str());
    // Comparing the two flags catches both errors: an openable port with a problem text and a
    // closed one without any.
    check(p.openable == p.problem.empty(), "%s: a problem exactly when not openable",
          p.device.c_str());
    check(p.openable || starts_with(p.problem, "cannot open " + p.device + ": "),
          "%s: the problem names the port", p.device.c_str());
    check(p.usb_id.empty() || p.usb_id.size() == 9, "%s: USB ID '%s'", p.device.c_str(),
          p.usb_id.c_str());
    // The first entry has no predecessor, and `i - 1` would wrap round at zero.
    if (i > 0) {
      check(ports::natural_less(list[i - 1].device, p.device), "%s after %s", p.device.c_str(),
            list[i - 1].device.c_str());
    }
  }
  const auto* on_bus = find(list, bus);
  // The result of the check guards the dereference below, so a missing port is a failed check and
  // not a crash.
  if (check(on_bus != nullptr, "the bus's port %s is listed", bus.c_str())) {
    check(on_bus->openable, "%s can be opened", bus.c_str());
  }
  // The listing opened and closed it again: it is free for a host.
  const HANDLE h =
      CreateFileA(bus.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  check(h != INVALID_HANDLE_VALUE, "%s opens after the listing", bus.c_str());
  // CreateFile reports failure with INVALID_HANDLE_VALUE, not null, so that is the value to test
  // before closing.
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  check(find(list, "COM9") == nullptr, "COM9, mapped to nothing, is not listed");
}

void check_failure_texts() {
  wine_test::group("open failures in words");
  SetLastError(ERROR_SHARING_VIOLATION);
  // Nothing may come between setting the error and this read, since other system calls can
  // overwrite it.
  check(open_failure_last_error() == ERROR_SHARING_VIOLATION, "the last error is GetLastError()");

  const struct {
    DWORD error;
    const char* kind;
  } kinds[] = {
      {ERROR_ACCESS_DENIED, "busy"},
      {ERROR_SHARING_VIOLATION, "busy"},
      {ERROR_FILE_NOT_FOUND, "no_such_device"},
      {ERROR_PATH_NOT_FOUND, "no_such_device"},
      {ERROR_INVALID_FUNCTION, "not_a_serial_device"},
      {ERROR_INVALID_PARAMETER, "rate_refused"},
      {ERROR_GEN_FAILURE, "other"},
  };
  for (const auto& k : kinds) {
    // The kinds are C strings, so their contents are compared, not their addresses.
    check(std::strcmp(open_failure_kind("COM3", k.error), k.kind) == 0, "error %lu is %s",
          static_cast<unsigned long>(k.error), k.kind);
  }

  // Real failed opens, as a host meets them.
  const HANDLE h =
      CreateFileA("COM40", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Read before the check below, whose printing could replace the thread's last error.
  const DWORD error = open_failure_last_error();
  check(h == INVALID_HANDLE_VALUE, "COM40 does not open");
  const std::string high = describe("COM40", 115200, error);
  // Each pair of backslashes in the literal is one in the text, so the hint looked for is
  // \\.\COM40.
  check(holds(high, "no such device") && holds(high, "write \\\\.\\COM40"),
        "COM40 says to write \\\\.\\COM40: %s", high.c_str());
  // No port is opened here: the error code is passed in by hand. A single-digit port opens without
  // the prefix, so the text must not suggest it.
  const std::string low = describe("COM9", 115200, ERROR_FILE_NOT_FOUND);
  check(!holds(low, "\\\\.\\") && holds(low, "`rs-bus ports`"), "COM9 says where to look: %s",
        low.c_str());
  const std::string held = describe("COM3", 115200, ERROR_ACCESS_DENIED);
  check(holds(held, "in use: another program has it open"), "access denied is in use: %s",
        held.c_str());
  // An unusual rate shows that the number in the text comes from the argument.
  const std::string rate = describe("COM3", 12345, ERROR_INVALID_PARAMETER);
  check(holds(rate, "refused the rate of 12345 baud"), "a refused rate: %s", rate.c_str());
  const std::string other = describe("COM3", 115200, ERROR_GEN_FAILURE);
  // The opening "cannot open COM3: " is 18 characters, so a size above 20 demands at least three
  // more from the system. System messages usually end in a full stop and a line break, hence the
  // search for "\r", "\n" and a doubled stop.
  check(starts_with(other, "cannot open COM3: ") && other.size() > 20 && !holds(other, "\r") &&
            !holds(other, "\n") && !holds(other, ".."),
        "other errors in the system's words: %s", other.c_str());
  char small[8];
  open_failure_describe("COM40", 0, ERROR_FILE_NOT_FOUND, small, sizeof small);
  // Eight bytes leave room for seven characters, "cannot " with its space, and the terminating
  // zero.
  check(std::strcmp(small, "cannot ") == 0, "cut to size and terminated");
}

}  // namespace

int main(int argc, char** argv) {
  // Without buffering, the lines printed so far are not lost if the process dies midway.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
    return 2;
  }
  // The argument must be spelled as the listing spells it, prefix included, because the lookup
  // compares whole names.
  check_listing(argv[1]);
  check_failure_texts();
  return wine_test::summary();
}
