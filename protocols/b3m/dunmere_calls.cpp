// The B3M library's exports as the shared table of a library's calls.
#include "dunmere_calls.h"
#include "b3m_packets.h"
#include "dunmere.h"
#include "library_calls.h"

// The tools take the protocol's limits from its packet rules: the library
// must agree.
static_assert(B3M_MAX_READ_LENGTH == packets::b3m::kMaxReadLength &&
                  B3M_MAX_WRITE_END == packets::b3m::kMaxWriteEnd,
              "dunmere's limits differ from the B3M packet rules");

namespace protocols {

const LibraryCalls kDunmereCalls = SERVO_LIBRARY_CALLS(B3M, "dunmere", DUNMERE_VERSION_STRING);

}  // namespace protocols
