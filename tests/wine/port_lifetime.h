// A port through its life as a host sees it: open, liveness, rate change,
// close; and unloading the library with a port still open, which must release
// the port so that the next load can open it again.
//
// Wine lets a second open of a COM port succeed, so "it can be opened again"
// proves nothing there; what shows the release is the number of serial
// handles the process holds (serial_handles.h).
#pragma once

#include <cstdint>
#include <string>

#include "harness.h"
#include "library.h"
#include "serial_handles.h"

// The opaque port record of either library's header.
struct ComPort;

namespace wine_test {

// servo answers pings on the bus behind device; absent_device maps to nothing.
template <class Calls>
void check_port_lifetime(const char* file, const char* device, const char* absent_device,
                         std::uint8_t servo) {
  constexpr std::int32_t kBudget = 300;

  group((std::string("port lifetime, ") + file + " on " + device).c_str());
  const int held_before = serial_handles_held();
  check(held_before == 0, "no serial port is held before the library is loaded: %d", held_before);
  {
    Library<Calls> library(file, ExportNames::kPlain);
    if (!check(library.complete(), "%s loads with every export", file)) return;
    const Calls& calls = library.calls();

    check(calls.open(absent_device) == nullptr, "opening %s, which is not there, gives null",
          absent_device);
    ComPort* port = calls.open(device);
    if (!check(port != nullptr, "%s opens", device)) return;
    check(calls.active(port), "the open port is active");
    check(calls.ping(port, servo, kBudget, nullptr), "servo %u answers a ping", servo);
    int held = serial_handles_held();
    check(held == 1, "the port is one serial handle: %d", held);
    check(calls.change_baudrate(port, 57600), "the rate changes to 57600");
    check(calls.ping(port, servo, kBudget, nullptr), "servo %u still answers", servo);
    check(calls.close(port), "the port closes");
    held = serial_handles_held();
    check(held == 0, "closing released it: %d serial handles", held);

    port = calls.open(device);
    if (!check(port != nullptr, "%s opens again", device)) return;
    check(calls.ping(port, servo, kBudget, nullptr), "servo %u answers", servo);
    check(library.unload(), "FreeLibrary with the port still open");
    check(GetModuleHandleA(file) == nullptr, "the DLL is gone from the process");
    held = serial_handles_held();
    check(held == 0, "unloading released the port: %d serial handles", held);
  }
  {
    Library<Calls> library(file, ExportNames::kPlain);
    if (!check(library.complete(), "%s loads again", file)) return;
    const Calls& calls = library.calls();
    ComPort* port = calls.open(device);
    if (!check(port != nullptr, "%s opens after the reload", device)) return;
    check(calls.ping(port, servo, kBudget, nullptr), "servo %u answers", servo);
    check(calls.close(port), "the port closes");
  }
}

}  // namespace wine_test
