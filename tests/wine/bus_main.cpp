// <library>_wine_test COMn: the program's library under Wine, against its bus
// (bus_host.h) behind COMn.
#include "bus_host.h"
#include "dll_calls.h"
#include "program.h"

int main(int argc, char** argv) {
  const wine_test::Program<DllCalls> program {
    SERVO_DLL_NAME, wine_test::kBusHost.servo, wine_test::kBusHost.silent,
#if defined(__i386__)
        // A host linked against an import library made from the decorated
        // names calls these; the plain ones have their turn in the export checks.
        wine_test::ExportNames::kDecorated,
#else
        wine_test::ExportNames::kPlain,
#endif
        wine_test::kBusHost.check,
  };
  return wine_test::run(program, argc, argv);
}
