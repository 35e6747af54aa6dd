// The RS library behind the shared cases.
#include "kovent.h"
#include "library.h"

const Library kLibrary = {
    .protocol = servo_sim::Protocol::kRs,
    .longest_read = 180,
    // The three access fields leave 177 of the 180 payload bytes for data.
    .longest_write = 177,
    .open = RS_OpenPort,
    .close = RS_ClosePort,
    .change_baud_rate = RS_ChangeBaudrate,
    .active = RS_Active,
    .clock_ms = GetQueryPerformanceCounter,
    .ping = RS_Ping,
    .read_block = RS_ReadBlockData,
    .read_word = RS_ReadWordData,
    .read_byte = RS_ReadByteData,
    .write_block = RS_WriteBlockData,
    .write_word = RS_WriteWordData,
    .write_byte = RS_WriteByteData,
};
