// The millisecond clock receives measure their deadlines with.
#pragma once

namespace core {

// The performance counter in milliseconds, with a fractional part. Takes no
// lock: it only reads the frequency fixed at attach.
double clock_ms();

}  // namespace core
