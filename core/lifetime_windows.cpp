// Library lifetime on Windows: the loader's process notifications.
#include <windows.h>

#include "registry.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      core::attach();
      break;
    case DLL_PROCESS_DETACH:
      core::detach();
      break;
    default:  // thread attach and detach: nothing to do
      break;
  }
  return TRUE;
}
