// kovent_wine_test COMn: the RS library under Wine, against the bus of
// rs_bus.args behind COMn.
#include "kovent_bus.h"
#include "kovent_calls.h"
#include "program.h"

int main(int argc, char** argv) {
  const wine_test::Program<KoventCalls> program {
    SERVO_DLL_NAME, 1, 3,
#if defined(__i386__)
        // A host linked against an import library made from the decorated
        // names calls these; the plain ones have their turn in the export checks.
        wine_test::ExportNames::kDecorated,
#else
        wine_test::ExportNames::kPlain,
#endif
        wine_test::check_rs_bus,
  };
  return wine_test::run(program, argc, argv);
}
