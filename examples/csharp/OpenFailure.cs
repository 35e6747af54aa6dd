// Why a port did not open, in words a user can act on.
//
// After RS_OpenPort or B3M_OpenPort returns IntPtr.Zero, the OS error of the
// step that failed is what the library left: GetLastError() on Windows, errno
// on Linux. Both OpenPort declarations carry SetLastError = true, so
// Marshal.GetLastWin32Error() right after the call returns it (mono keeps
// errno there on Linux). The kinds and hints are those the bus tool and the
// C examples give.
using System;
using System.ComponentModel;

namespace ServoBus
{
    public static class OpenFailure
    {
        enum Kind { PermissionDenied, Busy, NoSuchDevice, NotASerialDevice, RateRefused, Other }

        static bool OnWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        static Kind KindOf(int error)
        {
            if (OnWindows)
            {
                switch (error)
                {
                    // A COM port that another program has open is refused as access denied.
                    case 5: case 32: return Kind.Busy;                  // ACCESS_DENIED, SHARING_VIOLATION
                    case 2: case 3: case 20: case 55: case 123:         // FILE_NOT_FOUND, PATH_NOT_FOUND,
                        return Kind.NoSuchDevice;                       // BAD_UNIT, DEV_NOT_EXIST, INVALID_NAME
                    case 1: case 50: return Kind.NotASerialDevice;      // INVALID_FUNCTION, NOT_SUPPORTED
                    case 87: return Kind.RateRefused;                   // INVALID_PARAMETER
                    default: return Kind.Other;
                }
            }
            switch (error)
            {
                case 1: case 13: return Kind.PermissionDenied;          // EPERM, EACCES
                case 11: case 16: return Kind.Busy;                     // EWOULDBLOCK, EBUSY
                case 2: case 6: case 19: return Kind.NoSuchDevice;      // ENOENT, ENXIO, ENODEV
                case 25: return Kind.NotASerialDevice;                  // ENOTTY
                case 22: return Kind.RateRefused;                       // EINVAL
                default: return Kind.Other;
            }
        }

        // "COM10" and above are known to Windows only under the device namespace.
        static int ComNumber(string device)
        {
            int n;
            if (device.Length > 3 && device.StartsWith("COM", StringComparison.OrdinalIgnoreCase) &&
                int.TryParse(device.Substring(3), out n))
                return n;
            return 0;
        }

        // A sentence for people: why device did not open at baud, and what to do.
        public static string Describe(string device, int baud, int error)
        {
            string text = "cannot open " + device + ": ";
            switch (KindOf(error))
            {
                case Kind.PermissionDenied:
                    text += "permission denied. Serial devices usually belong to the group dialout: run " +
                            "`sudo usermod -aG dialout $USER`, then log out and in again";
                    break;
                case Kind.Busy:
                    text += OnWindows
                        ? "in use: another program has it open; close that program, or its connection, first"
                        : "in use: another program holds it (`sudo fuser -v " + device + "` shows which)";
                    break;
                case Kind.NoSuchDevice:
                    text += "no such device";
                    int com = ComNumber(device);
                    if (OnWindows && com >= 10)
                        text += ". Windows knows COM10 and above only with the \\\\.\\ prefix: write \\\\.\\COM" +
                                com + " (@\"\\\\.\\COM" + com + "\" in C#)";
                    else if (OnWindows)
                        text += ". `rs-bus ports` or `b3m-bus ports` lists the COM ports this machine has";
                    else
                        text += ". Is the adapter plugged in? `rs-bus ports` or `b3m-bus ports` lists the " +
                                "serial ports this machine has";
                    break;
                case Kind.NotASerialDevice:
                    text += "not a serial device: it takes no serial line settings";
                    break;
                case Kind.RateRefused:
                    text += "the driver refused the rate of " + baud + " baud; try another rate";
                    break;
                default:
                    text += OnWindows ? new Win32Exception(error).Message.TrimEnd('.', ' ', '\r', '\n')
                                      : "errno " + error;
                    break;
            }
            return text + ".";
        }
    }
}
