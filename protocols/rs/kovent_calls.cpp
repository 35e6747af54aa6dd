// The RS library's exports as the shared table of a library's calls.
#include "kovent_calls.h"
#include "kovent.h"
#include "library_calls.h"

namespace protocols {

const LibraryCalls kKoventCalls = SERVO_LIBRARY_CALLS(RS, "kovent", KOVENT_VERSION_STRING);

}  // namespace protocols
