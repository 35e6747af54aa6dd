// A library whose teardown at exit takes as long as its host asks.
#pragma once

#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
void hold_teardown(int ms);
