/*
 * Joins the kernel's split second and sub-second counts into one double of microseconds, so that
 * callers get a figure by subtracting two readings.
 */
#include "clocks.h"

#include <sys/resource.h>
#include <time.h>

namespace bench {

double thread_cpu_us() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  const double sec = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec);
  const double usec = static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  return sec * 1e6 + usec;
}

double wall_us() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, 2 s and 500,000 ns give 2,000,500.
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

}  // namespace bench
