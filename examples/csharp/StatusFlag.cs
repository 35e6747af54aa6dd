// The status word's bits, the same for both libraries.
using System;

namespace ServoBus
{
    [Flags]
    public enum StatusFlag : ushort
    {
        None = 0,
        NullHandle = 0x8000,      // the port handle passed is null
        BroadcastRead = 0x4000,   // a read was addressed to the broadcast ID 255
        IdMismatch = 0x2000,      // the reply came from another ID
        LengthError = 0x1000,     // a length out of range, or a reply of the wrong length
        HeaderError = 0x0800,     // buffer too small, or a malformed reply header
        PortError = 0x0400,       // port not open, null buffer, or the OS write failed
        ChecksumError = 0x0200,   // the reply's checksum does not match
        Timeout = 0x0100,         // the reply did not come in time; alone on success: it came late
        DeviceStatusMask = 0x00FF // the servo's own status byte
    }
}
