// The B3M library's exports as the shared table of a library's calls.
#include "dunmere_calls.h"
#include "dunmere.h"
#include "library_calls.h"

namespace protocols {

const LibraryCalls kDunmereCalls = SERVO_LIBRARY_CALLS(B3M, "dunmere", DUNMERE_VERSION_STRING);

}  // namespace protocols
