#pragma once
// The monotonic clock: microseconds from an arbitrary start, never moved by the time of day (a
// clock set forward or back changes nothing it measures). Countdowns that must not be skipped or
// lengthened by the device's clock read it.
#include <cstdint>

namespace eng {

// Real clock mode: the system's steady clock. Virtual mode: a base plus the director's virtual
// time, advancing with every frame.
int64_t monotonicMicros();
// Virtual mode: moves the base so that the clock reads `micros` now (tests of wrapping counters).
void setMonotonicMicros(int64_t micros);

}  // namespace eng
