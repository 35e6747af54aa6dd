// A lean check harness for the Windows test programs. GoogleTest needs the
// posix thread model of mingw-w64; these programs are built with the win32
// one, like the DLLs they load.
//
// Every check prints one line, "ok   ..." or "FAIL ...", under the title of
// its group; summary() ends the run with the line "N passed, N failed".
#pragma once

namespace wine_test {

// Heads the lines of the checks that follow.
void group(const char* title);

// Records one check and prints it; returns ok so that a caller can skip the
// checks that depend on this one.
bool check(bool ok, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints "N passed, N failed" and returns the exit status: 0 only if every
// check passed and there was at least one.
int summary();

}  // namespace wine_test
