// The B3M header's version macros, read in a file of their own: a host
// includes one library's header, and the two both declare the clock.
#pragma once

#include <string>

// DUNMERE_VERSION_MAJOR.MINOR.PATCH, and DUNMERE_VERSION_STRING.
std::string dunmere_version_numbers();
std::string dunmere_version_string();
