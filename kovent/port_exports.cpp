// The port operations and the clock, exported under the RS prefix.
#include "kovent.h"

#include "port_exports.h"

CORE_DEFINE_PORT_EXPORTS(RS, KOVENT_CALL)
