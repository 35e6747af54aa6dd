// Milliseconds since construction, read from the performance counter
// directly rather than through the clock the libraries export.
#pragma once

#include <windows.h>

namespace wine_test {

class Stopwatch {
 public:
  Stopwatch() { QueryPerformanceCounter(&start_); }

  double elapsed_ms() const {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start_.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
  }

 private:
  LARGE_INTEGER start_;
};

}  // namespace wine_test
