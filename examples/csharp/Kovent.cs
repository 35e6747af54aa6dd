// P/Invoke declarations for kovent, the RS servo library (kovent.h).
//
// Every result is a one-byte C bool, so each bool result carries
// [return: MarshalAs(UnmanagedType.I1)]: without it the runtime reads four
// bytes and can take a false for true. The status word is a ushort passed by
// reference. The calling convention is DllImport's default, Winapi: the
// DLL's __stdcall in a 32-bit Windows process, the platform's own elsewhere.
using System;
using System.Runtime.InteropServices;

namespace ServoBus
{
    public static class Kovent
    {
        // The library's name without prefix and extension. LibraryResolver
        // turns it into kovent_x64.dll or kovent_x32.dll on Windows, by the
        // process's bitness, and libkovent.so.1 on Linux. Where the runtime
        // has no resolver and no dllmap (the .NET Framework), the build names
        // the DLL itself (-define:SERVO_WINDOWS_X64 or SERVO_WINDOWS_X86).
#if SERVO_WINDOWS_X64
        public const string Library = "kovent_x64";
#elif SERVO_WINDOWS_X86
        public const string Library = "kovent_x32";
#else
        public const string Library = "kovent";
#endif

        // Port operations. A COM port above COM9 is opened as @"\\.\COM10".
        // After a null result, Marshal.GetLastWin32Error() is the OS error of
        // the step that failed (GetLastError() on Windows, errno elsewhere);
        // OpenFailure.Describe puts it in words.
        [DllImport(Library, SetLastError = true)]
        public static extern IntPtr RS_OpenPort([MarshalAs(UnmanagedType.LPStr)] string name, int baudRate);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_ClosePort(IntPtr port);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_ChangeBaudrate(IntPtr port, int baudRate);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_Active(IntPtr port);

        // Milliseconds, with a fractional part.
        [DllImport(Library)]
        public static extern double GetQueryPerformanceCounter();

        // Raw packets.
        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_TxPacket(IntPtr port, byte id, byte flag, byte[] payload, int length,
                                              ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_RxPacket(IntPtr port, [Out] byte[] buffer, int size, out int received,
                                              int budgetMs, ref ushort status);

        // Memory transactions. Reads from ID 255, the broadcast ID, are refused.
        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_ReadBlockData(IntPtr port, byte id, byte address, [Out] byte[] destination,
                                                   int length, int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_ReadWordData(IntPtr port, byte id, byte address, [Out] byte[] destination,
                                                  int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_ReadByteData(IntPtr port, byte id, byte address, [Out] byte[] destination,
                                                  int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_WriteBlockData(IntPtr port, byte id, byte address, byte[] source, int length,
                                                    int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_WriteWordData(IntPtr port, byte id, byte address, ushort value, int budgetMs,
                                                   ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_WriteByteData(IntPtr port, byte id, byte address, byte value, int budgetMs,
                                                   ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_Ping(IntPtr port, byte id, int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool RS_WriteSyncData(IntPtr port, byte[] payload, int length, ref ushort status);
    }
}
