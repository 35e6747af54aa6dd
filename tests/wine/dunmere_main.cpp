// dunmere_wine_test COMn: the B3M library under Wine, against the bus of
// b3m_bus.args behind COMn.
#include "dunmere_bus.h"
#include "dunmere_calls.h"
#include "program.h"

int main(int argc, char** argv) {
  const wine_test::Program<DunmereCalls> program{
      SERVO_DLL_NAME,
      0,
      2,
      wine_test::ExportNames::kPlain,
      wine_test::check_b3m_bus,
  };
  return wine_test::run(program, argc, argv);
}
