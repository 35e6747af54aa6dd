// Both shipped libraries as the tests' table of libraries, so that one case
// runs against each. A host may load both at once, as these programs do.
#pragma once

#include "dunmere.h"
#include "dunmere_calls.h"
#include "kovent.h"
#include "kovent_calls.h"
#include "library_row.h"

inline const HostLibrary kHostLibraries[] = {
    rs_library(protocols::kKoventCalls),
    b3m_library(protocols::kDunmereCalls),
};
