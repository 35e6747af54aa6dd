// P/Invoke declarations for dunmere, the B3M servo library (dunmere.h).
//
// Every result is a one-byte C bool, so each bool result carries
// [return: MarshalAs(UnmanagedType.I1)]: without it the runtime reads four
// bytes and can take a false for true. The status word is a ushort passed by
// reference. The calling convention is DllImport's default, Winapi, which
// is the platform's own for the x86-64 DLL and the Linux library.
using System;
using System.Runtime.InteropServices;

namespace ServoBus
{
    public static class Dunmere
    {
        // The library's name without prefix and extension. LibraryResolver
        // turns it into dunmere_x64.dll on Windows, which only a 64-bit
        // process can load (there is no 32-bit one), and libdunmere.so.1 on
        // Linux. Where the runtime has no resolver and no dllmap (the .NET
        // Framework), the build names the DLL itself
        // (-define:SERVO_WINDOWS_X64).
#if SERVO_WINDOWS_X64 || SERVO_WINDOWS_X86
        public const string Library = "dunmere_x64";
#else
        public const string Library = "dunmere";
#endif

        // Port operations. A COM port above COM9 is opened as @"\\.\COM10".
        // After a null result, Marshal.GetLastWin32Error() is the OS error of
        // the step that failed (GetLastError() on Windows, errno elsewhere);
        // OpenFailure.Describe puts it in words.
        [DllImport(Library, SetLastError = true)]
        public static extern IntPtr B3M_OpenPort([MarshalAs(UnmanagedType.LPStr)] string name, int baudRate);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_ClosePort(IntPtr port);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_ChangeBaudrate(IntPtr port, int baudRate);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_Active(IntPtr port);

        // Milliseconds, with a fractional part.
        [DllImport(Library)]
        public static extern double GetQueryPerformanceCounter();

        // Raw packets. The send keeps the status word as it was on success.
        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_TxPacket(IntPtr port, byte id, byte command, byte[] payload, int length,
                                               ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_RxPacket(IntPtr port, [Out] byte[] buffer, int size, out int received,
                                               int budgetMs, ref ushort status);

        // Memory transactions. Reads from ID 255, the broadcast ID, are refused.
        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_ReadBlockData(IntPtr port, byte id, byte address, [Out] byte[] destination,
                                                    int length, int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_ReadWordData(IntPtr port, byte id, byte address, [Out] byte[] destination,
                                                   int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_ReadByteData(IntPtr port, byte id, byte address, [Out] byte[] destination,
                                                   int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_WriteBlockData(IntPtr port, byte id, byte address, byte[] source, int length,
                                                     int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_WriteWordData(IntPtr port, byte id, byte address, ushort value, int budgetMs,
                                                    ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_WriteByteData(IntPtr port, byte id, byte address, byte value, int budgetMs,
                                                    ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_Ping(IntPtr port, byte id, int budgetMs, ref ushort status);

        [DllImport(Library)]
        [return: MarshalAs(UnmanagedType.I1)]
        public static extern bool B3M_WriteSyncData(IntPtr port, byte[] payload, int length, ref ushort status);

        // The line time of count bytes at the port's rate, in milliseconds.
        [DllImport(Library)]
        public static extern uint B3M_CalcTimeout(IntPtr port, uint count);
    }
}
