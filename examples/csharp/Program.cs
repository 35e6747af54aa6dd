// A first look at a servo bus from C#: which servos answer, the word each
// holds at address 42, and a read from the broadcast ID, which is refused.
//
//   mcs -out:ServoExample.exe Program.cs Kovent.cs Dunmere.cs OpenFailure.cs StatusFlag.cs
//   mono ServoExample.exe rs /dev/ttyUSB0 [BAUD]     (Linux: libkovent.so)
//   ServoExample.exe b3m COM3 [BAUD]                 (Windows: dunmere.dll)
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
                                      word[0] | word[1] << 8, Describe(status));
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
                                      word[0] | word[1] << 8, Describe(status));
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

        // The status word's error flags by name, and the servo's own byte.
        static string Describe(ushort status)
        {
            var errors = (StatusFlag)(status & 0xFF00);
            return string.Format("{0}, servo status 0x{1:X2}", errors, status & 0xFF);
        }

        public static int Main(string[] args)
        {
            if (args.Length < 2 || (args[0] != "rs" && args[0] != "b3m"))
            {
                Console.Error.WriteLine("usage: ServoExample rs|b3m PORT [BAUD]");
                return 2;
            }
            int baud = args.Length > 2 ? int.Parse(args[2]) : 115200;
            return args[0] == "rs" ? RsTour(args[1], baud) : B3mTour(args[1], baud);
        }
    }
}
