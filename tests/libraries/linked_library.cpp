// Binds this program's row to the library it links over the scripted line;
// the build names the library (LINKED_KOVENT or LINKED_DUNMERE). The calls
// are bound here and not through the shipped library's table, which would
// link the shipped library with the host's real line.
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
