// The RS library's exports as the shared table of a library's calls.
#include "kovent_calls.h"
#include "kovent.h"
#include "library_calls.h"
#include "rs_packets.h"

// The tools take the protocol's limits from its packet rules: the library
// must agree.
static_assert(RS_MAX_READ_LENGTH == packets::rs::kMaxPayload &&
                  RS_MAX_WRITE_LENGTH == packets::rs::kMaxPayload - packets::rs::kAccessFields,
              "kovent's limits differ from the RS packet rules");

namespace protocols {

const LibraryCalls kKoventCalls = SERVO_LIBRARY_CALLS(RS, "kovent", KOVENT_VERSION_STRING);

}  // namespace protocols
