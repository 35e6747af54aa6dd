// Every export of a library's list, found by GetProcAddress and called with
// all-zero arguments (a null port, which every export refuses before it
// touches anything). On i386 also: the decorated name of each export is the
// same function, the header's argument sizes agree with the list, and the
// callee removes exactly its arguments from the stack, through either name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "harness.h"
#include "library.h"
#include "stack_probe.h"

namespace wine_test {

template <class Fn>
struct Signature;

template <class R, class... A>
struct Signature<R(WINAPI*)(A...)> {
  using Result = R;
  // The bytes the arguments take on the i386 stack, each rounded up to four.
  static constexpr int kArgumentBytes = (0 + ... + static_cast<int>((sizeof(A) + 3) / 4 * 4));
  static R call_with_zeros(R(WINAPI* function)(A...)) { return function(A{}...); }
};

// With a null port every export refuses and returns 0, false or null. The
// clock is the one export without a port: it returns a positive time.
template <class Fn>
void check_zero_call(const char* name, Fn function) {
  using Result = typename Signature<Fn>::Result;
  const Result result = Signature<Fn>::call_with_zeros(function);
  if constexpr (std::is_floating_point_v<Result>) {
    check(result > 0, "%s() reads a positive time: %.3f", name, static_cast<double>(result));
  } else {
    check(result == Result{}, "%s with all-zero arguments returns 0: %s", name,
          result == Result{} ? "0" : "not 0");
  }
}

#if defined(__i386__)
template <class R>
R result_from_eax(std::uint32_t eax) {
  if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<R>(static_cast<std::uintptr_t>(eax));
  } else {
    // A bool or a narrow integer is in the low bits of EAX; the rest is junk.
    constexpr std::uint32_t mask =
        sizeof(R) >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * sizeof(R))) - 1;
    return static_cast<R>(eax & mask);
  }
}

template <class Fn>
void check_stdcall(const char* shown_name, Fn function, int argument_bytes) {
  using Result = typename Signature<Fn>::Result;
  constexpr bool kReturnsDouble = std::is_floating_point_v<Result>;
  const ProbeResult probe =
      probe_call(reinterpret_cast<const void*>(function),
                 static_cast<std::uint32_t>(argument_bytes / 4), kReturnsDouble);
  check(probe.removed_bytes == static_cast<std::uint32_t>(argument_bytes),
        "%s removes its %d argument bytes from the stack: %lu", shown_name, argument_bytes,
        static_cast<unsigned long>(probe.removed_bytes));
  if constexpr (!kReturnsDouble) {
    check(result_from_eax<Result>(probe.eax) == Result{},
          "%s with all-zero arguments returns 0: 0x%08lX", shown_name,
          static_cast<unsigned long>(probe.eax));
  }
}
#endif

template <class Calls>
void check_exports(const char* file) {
  group((std::string("exports of ") + file).c_str());
  Library<Calls> library(file, ExportNames::kPlain);
  if (!check(library.module() != nullptr, "LoadLibrary(\"%s\")", file)) return;
  Calls calls = library.calls();

  calls.each([&](const char* name, [[maybe_unused]] int argument_bytes, auto function) {
    if (!check(function != nullptr, "GetProcAddress finds %s", name)) return;
    check_zero_call(name, function);

#if defined(__i386__)
    using Fn = decltype(function);
    check(Signature<Fn>::kArgumentBytes == argument_bytes,
          "%s takes %d argument bytes by the header, %d by the export list", name,
          Signature<Fn>::kArgumentBytes, argument_bytes);
    const std::string decorated = decorated_name(name, argument_bytes);
    const auto decorated_function =
        as_function<Fn>(GetProcAddress(library.module(), decorated.c_str()));
    if (!check(decorated_function != nullptr, "GetProcAddress finds %s", decorated.c_str())) {
      return;
    }
    check(decorated_function == function, "%s and %s are one function", name, decorated.c_str());
    check_stdcall(name, function, argument_bytes);
    check_stdcall(decorated.c_str(), decorated_function, argument_bytes);
#endif
  });
}

}  // namespace wine_test
