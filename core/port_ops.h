// The four port operations both libraries export under their own prefix.
#pragma once

#include <cstdint>

#include "com_port.h"

namespace core {

// Opens `name` with the fixed line settings. A live port of exactly the same
// name is closed first. Null on any failure, with nothing left behind.
ComPort* open_port(const char* name, std::int32_t baud_rate);

// True if `port` was one of this library's live ports and is now closed. The
// address is only compared with the table, never dereferenced, unless found.
bool close_port(ComPort* port);

// True if the OS accepted the new rate. The record keeps the requested rate
// either way.
bool change_baud_rate(ComPort* port, std::int32_t baud_rate);

// True while the port answers a settings query.
bool port_active(const ComPort* port);

}  // namespace core
