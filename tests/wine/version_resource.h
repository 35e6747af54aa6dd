// Checks the Windows version resource of a loaded DLL, read back the way a
// host or Explorer reads it: GetFileVersionInfo and VerQueryValue.
#pragma once

#include <windows.h>

namespace wine_test {

// file_name is the name the DLL is delivered under, e.g. "kovent_x64.dll".
void check_version_resource(HMODULE module, const char* file_name);

}  // namespace wine_test
