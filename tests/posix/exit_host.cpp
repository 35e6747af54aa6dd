// A host that returns from main while its other threads are inside calls of
// a library: one blocked in a long receive, or several sending and receiving
// without pause. The process must end at once and cleanly (the sanitizers
// report any touch of freed memory or destroyed lock as an error exit).
//
//   exit_host LIBRARY RS|B3M blocked|busy
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "pseudo_terminal.h"

struct ComPort;

namespace {

using Open = ComPort* (*)(const char*, std::int32_t);
using Tx = bool (*)(ComPort*, std::uint8_t, std::uint8_t, const std::uint8_t*, std::int32_t,
                    std::uint16_t*);
using Rx = bool (*)(ComPort*, std::uint8_t*, std::int32_t, std::int32_t*, std::int32_t,
                    std::uint16_t*);

// The host's own teardown, after the library's: it gives the threads still
// inside calls time to touch whatever the library's teardown left them.
__attribute__((destructor)) void slow_host_teardown() {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

template <class F>
F symbol(void* lib, const std::string& name) {
  void* f = dlsym(lib, name.c_str());
  if (f == nullptr) std::fprintf(stderr, "no %s\n", name.c_str());
  return reinterpret_cast<F>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string prefix = argv[2];
  const bool busy = std::strcmp(argv[3], "busy") == 0;
  // Never unloaded: the process's exit runs the library's teardown.
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 3;
  const auto open = symbol<Open>(lib, prefix + "_OpenPort");
  const auto tx = symbol<Tx>(lib, prefix + "_TxPacket");
  const auto rx = symbol<Rx>(lib, prefix + "_RxPacket");
  if (open == nullptr || tx == nullptr || rx == nullptr) return 3;

  // Never destroyed: the threads use it until the process ends.
  static const Pty* const pty = new Pty;
  if (!pty->ok()) return 4;
  ComPort* port = open(pty->path().c_str(), 115200);
  if (port == nullptr) return 5;

  // The far end takes whatever is sent, so sends never wait for room.
  std::thread([] {
    while (true) (void)pty->receive(1000);
  }).detach();

  const int threads = busy ? 4 : 1;
  for (int i = 0; i < threads; ++i) {
    std::thread([=] {
      const std::uint8_t payload[3] = {0x2A, 0x02, 0x00};
      std::uint8_t reply[256];
      std::int32_t received = 0;
      std::uint16_t status = 0;
      if (!busy) {
        rx(port, reply, sizeof reply, &received, 5000, &status);
        return;
      }
      // Until the process ends.
      for (;;) {
        tx(port, 1, 0x0F, payload, sizeof payload, &status);
        rx(port, reply, sizeof reply, &received, 1, &status);
      }
    }).detach();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return 0;
}
