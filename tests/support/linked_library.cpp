// Binds a test program's row to the one library it links, which the build
// names (LINKED_KOVENT or LINKED_DUNMERE): the shipped library, or a
// library's protocol over the scripted line. The calls are bound here to the
// exports the program links, not through the shipped library's table
// (protocols/), which would link the shipped library into every program.
#include "linked_library.h"

#if defined(LINKED_KOVENT)
#include "kovent.h"
static constexpr HostLibrary kRow =
    rs_library(SERVO_LIBRARY_CALLS(RS, "kovent", KOVENT_VERSION_STRING));
#elif defined(LINKED_DUNMERE)
#include "dunmere.h"
static constexpr HostLibrary kRow =
    b3m_library(SERVO_LIBRARY_CALLS(B3M, "dunmere", DUNMERE_VERSION_STRING));
#else
#error "the build names the library this program links"
#endif

const HostLibrary& linked() {
  return kRow;
}
