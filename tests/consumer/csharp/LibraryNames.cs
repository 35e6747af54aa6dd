// Prints the file the example's resolver picks for each library, on Windows
// and on Linux, for a 64-bit and a 32-bit process, and the refusal where a
// library has no DLL of that bitness. The test compares it with what
// build/dist holds, so a renamed DLL or a wrong choice is caught without a
// Windows .NET runtime.
using System;

namespace ServoBus
{
    public static class LibraryNames
    {
        public static int Main()
        {
            foreach (string library in new[] {"kovent", "dunmere"})
                foreach (bool is64 in new[] {true, false})
                {
                    string why = LibraryResolver.Unavailable(library, true, is64);
                    string file = LibraryResolver.WindowsFileName(library, is64);
                    Console.WriteLine("windows {0} {1}: {2}", is64 ? "64" : "32", library,
                                      why != null ? "refused: " + why : file ?? "(none)");
                    if (LibraryResolver.Unavailable(library, false, is64) != null)
                        Console.WriteLine("linux {0} {1}: refused", is64 ? "64" : "32", library);
                }
            return 0;
        }
    }
}
