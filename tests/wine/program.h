// The run of one test program: a library as a Windows host meets it. Loaded
// at run time, every export resolved and called, its version resource read, a
// port opened and released across an unload, then the servos of its bus
// driven through it, and last the bus taken away under an open port.
#pragma once

#include <cstdint>
#include <cstdio>

#include "clock_check.h"
#include "device_loss.h"
#include "export_checks.h"
#include "harness.h"
#include "library.h"
#include "port_lifetime.h"
#include "version_resource.h"

namespace wine_test {

// Mapped to nothing in the test prefix.
constexpr const char* kAbsentDevice = "COM9";

template <class Calls>
struct Program {
  const char* dll;        // as delivered, e.g. "kovent_x64.dll"
  std::uint8_t servo;     // a servo on the bus that behaves
  std::uint8_t silent;    // a servo on the bus that never answers
  ExportNames bus_names;  // the names the bus checks call through
  void (*check_bus)(const Calls& calls, const char* device);
};

// argv[1] is the COM port that leads to the program's bus.
template <class Calls>
int run(const Program<Calls>& program, int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s COMn\n", argv[0]);
    return 2;
  }
  const char* device = argv[1];

  check_exports<Calls>(program.dll);
  {
    Library<Calls> library(program.dll, ExportNames::kPlain);
    if (library.complete()) {
      check_version_resource(library.module(), program.dll);
      check_clock(library.calls());
    }
  }
  check_port_lifetime<Calls>(program.dll, device, kAbsentDevice, program.servo);
  {
    Library<Calls> library(program.dll, program.bus_names);
    if (check(library.complete(), "%s loads for the bus", program.dll)) {
      program.check_bus(library.calls(), device);
    }
  }
  check_device_loss<Calls>(program.dll, device, program.servo, program.silent);
  return summary();
}

}  // namespace wine_test
