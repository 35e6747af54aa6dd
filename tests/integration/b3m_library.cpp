// The B3M library behind the shared cases.
#include "dunmere.h"
#include "library.h"

const Library kLibrary = {
    .protocol = servo_sim::Protocol::kB3m,
    .longest_read = 247,
    // A write may not reach past address 247.
    .longest_write = 247,
    .open = B3M_OpenPort,
    .close = B3M_ClosePort,
    .change_baud_rate = B3M_ChangeBaudrate,
    .active = B3M_Active,
    .clock_ms = GetQueryPerformanceCounter,
    .ping = B3M_Ping,
    .read_block = B3M_ReadBlockData,
    .read_word = B3M_ReadWordData,
    .read_byte = B3M_ReadByteData,
    .write_block = B3M_WriteBlockData,
    .write_word = B3M_WriteWordData,
    .write_byte = B3M_WriteByteData,
};
