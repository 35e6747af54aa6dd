// Which file each library is in this process, chosen at run time.
//
// The declarations name the libraries "kovent" and "dunmere". On Linux that
// finds libkovent.so.1 and libdunmere.so.1 (ServoExample.exe.config maps them
// for mono; .NET finds libkovent.so by itself). The Windows DLLs carry their
// bitness in their names instead, kovent_x64.dll, kovent_x32.dll and
// dunmere_x64.dll, and a process can load only those of its own bitness, so
// the name is picked when the process runs, never by renaming files:
//
//   .NET Core 3.0, .NET 5 and later  Install() registers a resolver with
//                 NativeLibrary.SetDllImportResolver, which loads the file
//                 that WindowsFileName names from where DllImport would look
//                 (the program's folder first).
//   mono          has no NativeLibrary; it reads the <dllmap> entries of
//                 ServoExample.exe.config beside the program, which choose by
//                 os and wordsize the same way.
//   .NET Framework  has neither: build with -define:SERVO_WINDOWS_X64 (and
//                 -platform:x64) or -define:SERVO_WINDOWS_X86 (and
//                 -platform:x86), which name the DLLs themselves in the
//                 declarations (Kovent.Library, Dunmere.Library).
//
// NativeLibrary is reached through reflection so that this one source builds
// with mono's mcs, whose libraries do not have it, and still uses it where the
// runtime does.
using System;
using System.Reflection;
using System.Runtime.InteropServices;

namespace ServoBus
{
    public static class LibraryResolver
    {
        public static bool OnWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        public static bool Is64BitProcess
        {
            get { return IntPtr.Size == 8; }
        }

        // The Windows DLL of library ("kovent" or "dunmere") for a process of
        // this bitness; null where that library has none (no 32-bit dunmere),
        // or for a name that is not one of ours.
        public static string WindowsFileName(string library, bool is64Bit)
        {
            switch (library)
            {
                case "kovent": return is64Bit ? "kovent_x64.dll" : "kovent_x32.dll";
                case "dunmere": return is64Bit ? "dunmere_x64.dll" : null;
                default: return null;
            }
        }

        // Why library (a declared name: "dunmere", "dunmere_x64") cannot be
        // loaded into this process at all, or null.
        public static string Unavailable(string library)
        {
            return Unavailable(library, OnWindows, Is64BitProcess);
        }

        public static string Unavailable(string library, bool onWindows, bool is64Bit)
        {
            if (onWindows && !is64Bit && library.StartsWith("dunmere", StringComparison.Ordinal))
                return "dunmere has no 32-bit Windows DLL (only dunmere_x64.dll): run this program as a 64-bit process";
            return null;
        }

        // Registers the resolver where the runtime offers one. Returns how the
        // libraries' names are found in this process, in words.
        public static string Install()
        {
            // Both live in the core library, beside Marshal, where the runtime has them.
            Assembly core = typeof(Marshal).Assembly;
            Type nativeLibrary = core.GetType("System.Runtime.InteropServices.NativeLibrary");
            Type resolverType = core.GetType("System.Runtime.InteropServices.DllImportResolver");
            if (nativeLibrary == null || resolverType == null)
                return "no NativeLibrary in this runtime: names as declared, mapped by ServoExample.exe.config under mono";
            MethodInfo register = nativeLibrary.GetMethod("SetDllImportResolver");
            load = nativeLibrary.GetMethod("Load", new[] {typeof(string), typeof(Assembly),
                                                          typeof(DllImportSearchPath?)});
            if (register == null || load == null)
                return "NativeLibrary without a resolver: names as declared";
            Delegate resolver = Delegate.CreateDelegate(
                resolverType, typeof(LibraryResolver).GetMethod("Resolve", BindingFlags.NonPublic | BindingFlags.Static));
            register.Invoke(null, new object[] {typeof(LibraryResolver).Assembly, resolver});
            return "NativeLibrary resolver";
        }

        static MethodInfo load;

        // Called by the runtime for each DllImport name of this assembly. Zero
        // leaves the name to the runtime's own search (Linux, other names).
        static IntPtr Resolve(string library, Assembly assembly, DllImportSearchPath? searchPath)
        {
            if (!OnWindows) return IntPtr.Zero;
            string why = Unavailable(library);
            if (why != null) throw new DllNotFoundException(why);
            string file = WindowsFileName(library, Is64BitProcess);
            if (file == null) return IntPtr.Zero;
            try
            {
                return (IntPtr)load.Invoke(null, new object[] {file, assembly, searchPath});
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }
    }
}
