// The port operations and the clock, exported under the B3M prefix.
#include "dunmere.h"

#include "port_exports.h"

CORE_DEFINE_PORT_EXPORTS(B3M, DUNMERE_CALL)
