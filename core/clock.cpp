/*
 * Turns platform counter ticks into milliseconds, dividing by sysfreq before scaling.
 */
#include "clock.h"

#include "platform.h"
#include "registry.h"

namespace core {

double clock_ms() {
  return static_cast<double>(plat::counter_value()) / static_cast<double>(sysfreq) * 1000.0;
}

}  // namespace core
