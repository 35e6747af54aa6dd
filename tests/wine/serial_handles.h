// How many handles of this process are serial ports. The libraries keep their
// OS handle inside the opaque port record, and Wine lets a second open of a
// COM port succeed, so this is how a test sees whether a port is still held:
// a leaked port stays a handle that answers GetCommState.
#pragma once

namespace wine_test {

int serial_handles_held();

}  // namespace wine_test
