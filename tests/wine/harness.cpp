/*
 * Keeps two file-local counters for the whole run: check() raises one of them per call, and
 * summary() turns both into the closing line and exit status.
 */
#include "harness.h"

#include <cstdarg>
#include <cstdio>

namespace wine_test {

namespace {
int passed = 0;
int failed = 0;
}  // namespace

void group(const char* title) {
  std::printf("\n== %s\n", title);
}

bool check(bool ok, const char* format, ...) {
  // Both counters are int lvalues, so the conditional selects the variable itself to increment.
  ++(ok ? passed : failed);
  std::fputs(ok ? "ok   " : "FAIL ", stdout);
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fputc('\n', stdout);
  return ok;
}

int summary() {
  std::printf("\n%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}

}  // namespace wine_test
