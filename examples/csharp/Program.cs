// A first look at a servo bus from C#: which servos answer, the word each
// holds at address 42, and a read from the broadcast ID, which is refused.
// It only reads: nothing is written to any servo.
//
//   mcs -out:ServoExample.exe examples/csharp/*.cs
//   cp examples/csharp/ServoExample.exe.config .      (for mono)
//   mono ServoExample.exe rs /dev/ttyUSB0 [BAUD]      (Linux: libkovent.so.1)
//   ServoExample.exe b3m COM3 [BAUD]                  (Windows: dunmere_x64.dll)
//
// BAUD defaults to the protocol's usual rate: 115200 for RS, 1500000 for B3M.
using System;
using System.Runtime.InteropServices;

namespace ServoBus
{
    public static class Program
    {
        const byte Address = 42;
        const int BudgetMs = 50;
        const byte LastId = 9;
        const byte BroadcastId = 255;
        const int RsDefaultBaud = 115200;
        const int B3mDefaultBaud = 1500000;

        static int RsTour(string name, int baud)
        {
            IntPtr port = Kovent.RS_OpenPort(name, baud);
            if (port == IntPtr.Zero)
            {
                Console.Error.WriteLine(OpenFailure.Describe(name, baud, Marshal.GetLastWin32Error()));
                return 1;
            }
            ushort status = 0;
            var word = new byte[2];
            int found = 0;
            double start = Kovent.GetQueryPerformanceCounter();
            for (byte id = 0; id <= LastId; ++id)
            {
                if (!Kovent.RS_Ping(port, id, BudgetMs, ref status)) continue;
                ++found;
                if (Kovent.RS_ReadWordData(port, id, Address, word, BudgetMs, ref status))
                    Console.WriteLine("ID {0} answers; word at {1}: 0x{2:X4} ({3})", id, Address,
                                      word[0] | word[1] << 8, DescribeSuccess(status));
                else
                    Console.WriteLine("ID {0} answers; word read failed: {1}", id, Describe(status));
            }
            Console.WriteLine("{0} servo(s) among IDs 0 to {1}, scanned in {2:F0} ms", found, LastId,
                              Kovent.GetQueryPerformanceCounter() - start);
            if (!Kovent.RS_ReadWordData(port, BroadcastId, Address, word, BudgetMs, ref status))
                Console.WriteLine("a read from the broadcast ID is refused: {0}", Describe(status));
            Kovent.RS_ClosePort(port);
            return found > 0 ? 0 : 1;
        }

        static int B3mTour(string name, int baud)
        {
            IntPtr port = Dunmere.B3M_OpenPort(name, baud);
            if (port == IntPtr.Zero)
            {
                Console.Error.WriteLine(OpenFailure.Describe(name, baud, Marshal.GetLastWin32Error()));
                return 1;
            }
            ushort status = 0;
            var word = new byte[2];
            int found = 0;
            double start = Dunmere.GetQueryPerformanceCounter();
            for (byte id = 0; id <= LastId; ++id)
            {
                if (!Dunmere.B3M_Ping(port, id, BudgetMs, ref status)) continue;
                ++found;
                if (Dunmere.B3M_ReadWordData(port, id, Address, word, BudgetMs, ref status))
                    Console.WriteLine("ID {0} answers; word at {1}: 0x{2:X4} ({3})", id, Address,
                                      word[0] | word[1] << 8, DescribeSuccess(status));
                else
                    Console.WriteLine("ID {0} answers; word read failed: {1}", id, Describe(status));
            }
            Console.WriteLine("{0} servo(s) among IDs 0 to {1}, scanned in {2:F0} ms", found, LastId,
                              Dunmere.GetQueryPerformanceCounter() - start);
            if (!Dunmere.B3M_ReadWordData(port, BroadcastId, Address, word, BudgetMs, ref status))
                Console.WriteLine("a read from the broadcast ID is refused: {0}", Describe(status));
            Dunmere.B3M_ClosePort(port);
            return found > 0 ? 0 : 1;
        }

        // A failure's status word: its error flags by name, and the servo's
        // own byte.
        static string Describe(ushort status)
        {
            var errors = (StatusFlag)(status & 0xFF00);
            string servo = string.Format("servo status 0x{0:X2}", status & 0xFF);
            return errors == StatusFlag.None ? "no error flag, " + servo : errors + ", " + servo;
        }

        // A success's status word: the servo's own byte, and whether the reply
        // came after its budget (Timeout alone marks that on success).
        static string DescribeSuccess(ushort status)
        {
            string servo = string.Format("servo status 0x{0:X2}", status & 0xFF);
            return (status & (ushort)StatusFlag.Timeout) != 0 ? "late reply, " + servo : servo;
        }

        public static int Main(string[] args)
        {
            int baud = 0;
            if (args.Length < 2 || args.Length > 3 || (args[0] != "rs" && args[0] != "b3m") ||
                (args.Length == 3 && (!int.TryParse(args[2], out baud) || baud <= 0)))
            {
                Console.Error.WriteLine("usage: ServoExample rs|b3m PORT [BAUD]\n" +
                                        "  BAUD defaults to {0} for rs and {1} for b3m", RsDefaultBaud,
                                        B3mDefaultBaud);
                return 2;
            }
            bool rs = args[0] == "rs";
            if (args.Length < 3) baud = rs ? RsDefaultBaud : B3mDefaultBaud;
            LibraryResolver.Install();
            string why = LibraryResolver.Unavailable(rs ? Kovent.Library : Dunmere.Library);
            if (why != null)
            {
                Console.Error.WriteLine(why);
                return 1;
            }
            try
            {
                return rs ? RsTour(args[1], baud) : B3mTour(args[1], baud);
            }
            catch (DllNotFoundException)
            {
                Console.Error.WriteLine("cannot load the {0} library ({1}): put it beside ServoExample.exe{2}",
                                        rs ? "kovent" : "dunmere", FileNames(rs),
                                        LibraryResolver.OnWindows ? "" : " or in a folder of LD_LIBRARY_PATH");
                return 1;
            }
        }

        // The files the library is in, on this OS.
        static string FileNames(bool rs)
        {
            if (LibraryResolver.OnWindows)
                return rs ? "kovent_x64.dll for a 64-bit process, kovent_x32.dll for a 32-bit one" : "dunmere_x64.dll";
            return rs ? "libkovent.so.1" : "libdunmere.so.1";
        }
    }
}
