// The two clocks every figure is read from, in microseconds.
#pragma once

namespace bench {

// CPU time of the calling thread so far, user and system, as getrusage()
// reports it for RUSAGE_THREAD.
double thread_cpu_us();
// The monotonic wall clock.
double wall_us();

}  // namespace bench
