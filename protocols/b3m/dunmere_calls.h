// The B3M library's exports as the shared table of a library's calls
// (library_calls.h); linking the dunmere_calls target links the library.
#pragma once

#include "library_calls.h"

namespace protocols {

extern const LibraryCalls kDunmereCalls;

}  // namespace protocols
