// i386 only: calls a function the way a stdcall caller does and reports how
// many bytes of its arguments the callee took off the stack. A cdecl callee
// takes none, and a caller that trusted the header's __stdcall would then
// run with a stack pointer that is off by that much.
#pragma once

#if defined(__i386__)

#include <cstdint>

namespace wine_test {

struct ProbeResult {
  std::uint32_t removed_bytes;  // argument bytes the callee popped on return
  std::uint32_t eax;            // the callee's integer or pointer result
};

// Pushes `dwords` zero arguments and calls `function`. With returns_double the
// result the callee leaves on the x87 stack is popped, so that repeated probes
// do not overflow it.
ProbeResult probe_call(const void* function, std::uint32_t dwords, bool returns_double);

}  // namespace wine_test

#endif
