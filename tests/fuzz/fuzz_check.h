// The fuzz targets' assertion: a property that fails ends the run at once,
// so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void fail(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, property);
  std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(property) \
  ((property) ? static_cast<void>(0) : ::fuzz::fail(#property, __FILE__, __LINE__))
