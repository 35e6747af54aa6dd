// A host linked against a library at build time (-lkovent or -ldunmere, as
// the pkg-config and CMake packages give it) that returns from main while its
// other threads are inside calls (exit_host_threads.h). Such a library is
// loaded and started before main, unlike one loaded with dlopen(), which
// changes the order of the teardowns at exit. It is also linked against
// slow_teardown, whose teardown runs after the library's and gives the
// threads time to touch anything the library's teardown freed.
//
//   linked_exit_host_kovent|linked_exit_host_dunmere blocked|busy [DEVICE [RATE]]
//
// Without a device it opens a pseudo-terminal of its own. Exit status 0 when
// the process ended cleanly.
#include <cstdlib>
#include <cstring>

#include "exit_host_threads.h"
#include "slow_teardown.h"

#if defined(LINK_KOVENT)
#include "kovent.h"
#define HOST_CALLS \
  { &RS_OpenPort, &RS_TxPacket, &RS_RxPacket }
#else
#include "dunmere.h"
#define HOST_CALLS \
  { &B3M_OpenPort, &B3M_TxPacket, &B3M_RxPacket }
#endif

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) return 2;
  const bool busy = std::strcmp(argv[1], "busy") == 0;
  const char* device = argc >= 3 ? argv[2] : nullptr;
  const std::int32_t rate = argc >= 4 ? std::atoi(argv[3]) : 115200;
  hold_teardown(300);
  return exit_host::run(HOST_CALLS, busy, device, rate);
}
