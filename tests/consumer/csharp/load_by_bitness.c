/* Loads each DLL named on the command line into this process and says whether
 * Windows took it: the C# example's resolver picks kovent_x64.dll or
 * kovent_x32.dll (and dunmere_x64.dll) by the process's bitness, and this
 * shows under Wine, for a 64-bit and a 32-bit process, that each picked name
 * is the one the process can load and the other bitness's is refused.
 * No servo port is opened. */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
  int i;
  setvbuf(stdout, NULL, _IONBF, 0);
  for (i = 1; i < argc; ++i) {
    HMODULE library = LoadLibraryA(argv[i]);
    if (library) {
      /* An export by its plain name: the file is one of ours. */
      printf("%d-bit %s: loaded%s\n", (int)(sizeof(void*) * 8), argv[i],
             GetProcAddress(library, "GetQueryPerformanceCounter") ? "" : ", without its exports");
      FreeLibrary(library);
    } else {
      printf("%d-bit %s: refused (error %lu)\n", (int)(sizeof(void*) * 8), argv[i],
             (unsigned long)GetLastError());
    }
  }
  return 0;
}
