// A host that loads a library with dlopen() and returns from main while its
// other threads are inside calls (exit_host_threads.h). The process must end
// at once and cleanly (the sanitizers report any touch of freed memory or
// destroyed lock as an error exit).
//
//   exit_host LIBRARY RS|B3M blocked|busy
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "exit_host_threads.h"

namespace {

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
  // Never unloaded: the process's exit runs the library's teardown.
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return 3;
  const exit_host::Calls calls{
      symbol<decltype(exit_host::Calls::open)>(lib, prefix + "_OpenPort"),
      symbol<decltype(exit_host::Calls::tx)>(lib, prefix + "_TxPacket"),
      symbol<decltype(exit_host::Calls::rx)>(lib, prefix + "_RxPacket"),
  };
  if (calls.open == nullptr || calls.tx == nullptr || calls.rx == nullptr) return 3;
  return exit_host::run(calls, std::strcmp(argv[3], "busy") == 0, nullptr, 115200);
}
