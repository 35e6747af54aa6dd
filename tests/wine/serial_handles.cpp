#include "serial_handles.h"

#include <windows.h>

#include <cstdint>

namespace wine_test {

namespace {
// Handle values are multiples of four, handed out lowest first; a test
// program holds a few dozen, so this bound leaves ample room.
constexpr std::uintptr_t kLastHandleValue = 0x10000;
}  // namespace

int serial_handles_held() {
  int held = 0;
  for (std::uintptr_t value = 4; value <= kLastHandleValue; value += 4) {
    DCB settings{};
    settings.DCBlength = sizeof settings;
    // On anything but a serial port, or a value that is no handle, this fails.
    if (GetCommState(reinterpret_cast<HANDLE>(value), &settings)) ++held;
  }
  return held;
}

}  // namespace wine_test
